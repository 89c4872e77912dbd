#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::slicer {

// One printer (machine) profile of an installed slicer.
struct SlicerPrinterProfile {
  std::string name;
  std::string model;
  std::string source;  // "BambuStudio", "AnycubicSlicerNext", "OrcaSlicer" or "PrusaSlicer"
  double nozzle_diameter = 0.4;
  double bed_size_x = 220;
  double bed_size_y = 220;
  double bed_size_z = 250;
  std::int32_t nozzle_temp_max = 260;
  std::int32_t bed_temp_max = 100;
  std::string file_path;

  nlohmann::ordered_json to_json() const;
};

// A whole text as a decimal float: optional sign, digits, point, exponent; no blanks.
std::optional<double> parse_decimal(std::string_view s);
// A whole text as a signed 32-bit integer: optional sign, digits only.
std::optional<std::int32_t> parse_int32(std::string_view s);

// The first of `keys` whose value reads as a number (numbers, numeric texts,
// the text before a ";", or the first element of an array).
std::optional<double> first_number_at(const nlohmann::json& profile, std::span<const std::string_view> keys);
// As first_number_at for integers that fit 32 bits; fractions and
// out-of-range numbers are passed over, never wrapped.
std::optional<std::int32_t> first_integer_at(const nlohmann::json& profile, std::span<const std::string_view> keys);

// The pieces between every "x" and every blank, empty pieces kept.
std::vector<std::string> split_area_tokens(std::string_view text);

// The record of one parsed profile, or nullopt when it has no usable name.
std::optional<SlicerPrinterProfile> read_machine_profile(const nlohmann::json& profile, const std::string& source,
                                                         const std::string& file_path);

// Appends the records of the ".json" and ".ini" profile files directly in `dir`.
void scan_profile_folder(const std::filesystem::path& dir, const std::string& source,
                         std::vector<SlicerPrinterProfile>& out);

// An INI printer preset as a profile object: "key = value" lines, comma lists
// as arrays (except the bed corner texts), the file's stem as "name" when it has none.
nlohmann::json ini_profile(const std::string& text, const std::string& stem);

// Every profile below the slicers' configuration folder ($DATA), in scanning order.
std::vector<SlicerPrinterProfile> scan_printer_profiles(const std::filesystem::path& data_dir);

}  // namespace quorvane::slicer
