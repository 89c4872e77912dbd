/*
 * Turns a slicer's machine profile in JSON into a SlicerPrinterProfile. read_machine_profile takes
 * the name first and refuses the profile without one; every other value has a fallback. The
 * numbers come from lists of alternative keys, tried in order by first_number_at and
 * first_integer_at, which accept numbers, texts and arrays. The bed size prefers a corner list
 * over separate size keys. The helpers keep no state and report unusable input as an empty
 * optional.
 */
#include "commands/slicer/printer_profiles.h"

#include "commands/slicer/slicer_text.h"

#include <array>
#include <charconv>
#include <limits>

namespace quorvane::slicer {

using nlohmann::json;

namespace {

// The order in these lists is the priority: the first key with a readable value wins.
constexpr std::array<std::string_view, 3> kNozzleKeys{"nozzle_diameter", "nozzle_diameter[]", "default_print_profile"};
constexpr std::array<std::string_view, 2> kBedXKeys{"bed_size_x", "bed_x"};
constexpr std::array<std::string_view, 2> kBedYKeys{"bed_size_y", "bed_y"};
// Used for the height when a corner list was found; unlike kBedZKeys it leaves out "bed_z", so a
// profile with corners and only "bed_z" gets the default height.
constexpr std::array<std::string_view, 3> kCornerZKeys{"printable_height", "max_print_height", "bed_size_z"};
constexpr std::array<std::string_view, 4> kBedZKeys{"printable_height", "max_print_height", "bed_size_z", "bed_z"};
constexpr std::array<std::string_view, 3> kNozzleTempKeys{"nozzle_temperature_range_high", "temperature_vitrification",
                                                          "nozzle_temperature_upper"};
constexpr std::array<std::string_view, 3> kBedTempKeys{"bed_temperature_limit", "max_bed_temperature",
                                                       "hot_plate_temp_max"};
// PrusaSlicer calls the same corner list "bed_shape".
constexpr std::array<std::string_view, 2> kCornerKeys{"printable_area", "bed_shape"};

// Null means that obj is no object or lacks the key; a member holding JSON null still gives a
// pointer. The pointer refers into obj and is valid only as long as obj is unchanged.
const json* at(const json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// "0.4; 0.6" gives "0.4". Without a semicolon find returns npos and the whole text is kept,
// trimmed.
std::string_view before_semicolon(std::string_view s) { return trim_space(s.substr(0, s.find(';'))); }

// The library stores parsed non-negative integers as unsigned and negative ones as signed, so each
// needs its own range check. Floating-point values give nullopt, even a whole one such as 260.0.
std::optional<std::int32_t> json_int32(const json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    const auto n = v.get<std::int64_t>();
    if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<std::int32_t>(n);
    }
  } else if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return static_cast<std::int32_t>(n);
  }
  return std::nullopt;
}

// X and Y of the third corner "250x210" of a bed outline.
std::optional<std::pair<double, double>> third_corner(std::string_view corner) {
  // "250x210" splits into "250" and "210". Tokens after the second are ignored, and one unreadable
  // number rejects the corner.
  const auto tokens = split_area_tokens(corner);
  if (tokens.size() < 2) return std::nullopt;
  auto x = parse_decimal(trim_space(tokens[0]));
  auto y = parse_decimal(trim_space(tokens[1]));
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

// X and Y of a corner text "0x0,250x0,250x210,0x210".
std::optional<std::pair<double, double>> corner_text_bed(std::string_view text) {
  std::vector<std::string_view> corners;
  for (size_t start = 0;;) {
    const auto comma = text.find(',', start);
    corners.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // The example text splits into four corners, and index 2 is "250x210", giving 250 and 210. Fewer
  // than three corners give no size.
  if (corners.size() < 3) return std::nullopt;
  return third_corner(corners[2]);
}

// The bed's X and Y from a corner list, when the profile has one in a known form.
std::optional<std::pair<double, double>> corner_bed(const json& profile) {
  const json* area = nullptr;
  for (auto key : kCornerKeys) {
    // The first key present decides, even if its value proves unusable; the caller then falls back
    // to the separate size keys.
    if ((area = at(profile, key)) != nullptr) break;
  }
  if (area == nullptr) return std::nullopt;
  if (area->is_string()) return corner_text_bed(area->get_ref<const std::string&>());
  if (!area->is_array() || area->size() < 3) return std::nullopt;
  const json& third = (*area)[2];
  if (third.is_array()) {
    // A missing or non-numeric part counts as 0 in this form, whereas third_corner rejects the
    // whole corner.
    const double x = !third.empty() && third[0].is_number() ? third[0].get<double>() : 0.0;
    const double y = third.size() > 1 && third[1].is_number() ? third[1].get<double>() : 0.0;
    return std::pair{x, y};
  }
  // Orca and Bambu write the corners as an array of "WxH" texts.
  if (third.is_string()) return third_corner(third.get_ref<const std::string&>());
  return std::nullopt;
}

}  // namespace

nlohmann::ordered_json SlicerPrinterProfile::to_json() const {
  // The ordered type writes the keys in the order they are assigned here.
  nlohmann::ordered_json j;
  j["name"] = name;
  j["model"] = model;
  j["source"] = source;
  j["nozzle_diameter"] = nozzle_diameter;
  j["bed_size_x"] = bed_size_x;
  j["bed_size_y"] = bed_size_y;
  j["bed_size_z"] = bed_size_z;
  j["nozzle_temp_max"] = nozzle_temp_max;
  j["bed_temp_max"] = bed_temp_max;
  j["file_path"] = file_path;
  return j;
}

std::optional<double> parse_decimal(std::string_view s) {
  // from_chars does not accept a leading plus, so it is removed here. A second sign must then be
  // refused, or "+-5" would be read as -5.
  if (s.starts_with('+')) {
    s.remove_prefix(1);
    if (s.starts_with('+') || s.starts_with('-')) return std::nullopt;
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // The whole text has to be consumed: "0.4" passes, while "0.4mm", " 0.4" and an empty text give
  // nullopt.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::int32_t> parse_int32(std::string_view s) {
  if (s.starts_with('+')) {
    s.remove_prefix(1);
    if (s.starts_with('+') || s.starts_with('-')) return std::nullopt;
  }
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A value outside 32 bits, such as "3000000000", sets ec and gives nullopt instead of wrapping.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A present but unreadable value does not end the search; the next key is tried. Of an array only
// the first element counts, so ["0.4", "0.6"] gives 0.4.
std::optional<double> first_number_at(const json& profile, std::span<const std::string_view> keys) {
  for (auto key : keys) {
    const json* v = at(profile, key);
    if (v == nullptr) continue;
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) {
      const auto& s = v->get_ref<const std::string&>();
      if (auto d = parse_decimal(s)) return d;
      // The second try covers lists and padding: "0.4;0.6" fails as a whole and then gives 0.4.
      if (auto d = parse_decimal(before_semicolon(s))) return d;
    } else if (v->is_array() && !v->empty()) {
      const json& first = (*v)[0];
      if (first.is_number()) return first.get<double>();
      if (first.is_string()) {
        if (auto d = parse_decimal(first.get_ref<const std::string&>())) return d;
      }
    }
  }
  return std::nullopt;
}

std::optional<std::int32_t> first_integer_at(const json& profile, std::span<const std::string_view> keys) {
  for (auto key : keys) {
    const json* v = at(profile, key);
    if (v == nullptr) continue;
    if (v->is_number()) {
      // A fraction or a number beyond 32 bits is passed over and the next key gets its turn.
      if (auto n = json_int32(*v)) return n;
    } else if (v->is_string()) {
      const auto& s = v->get_ref<const std::string&>();
      if (auto n = parse_int32(s)) return n;
      if (auto n = parse_int32(before_semicolon(s))) return n;
    } else if (v->is_array() && !v->empty()) {
      const json& first = (*v)[0];
      if (first.is_number()) {
        if (auto n = json_int32(first)) return n;
      } else if (first.is_string()) {
        if (auto n = parse_int32(first.get_ref<const std::string&>())) return n;
      }
    }
  }
  return std::nullopt;
}

std::vector<std::string> split_area_tokens(std::string_view text) {
  // Starting with one empty token means the result has at least one element. Neighbouring
  // separators leave empty tokens between them: "1  2" gives "1", "" and "2".
  std::vector<std::string> tokens(1);
  for (char c : text) {
    if (c == 'x' || c == ' ') {
      tokens.emplace_back();
    } else {
      tokens.back() += c;
    }
  }
  return tokens;
}

std::optional<SlicerPrinterProfile> read_machine_profile(const json& profile, const std::string& source,
                                                         const std::string& file_path) {
  const json* name = nullptr;
  for (auto key : {"name", "printer_model", "inherits"}) {
    // The search stops at the first key present, whatever its type. A "name" that is empty or not
    // a text therefore rejects the profile, even if "printer_model" would have served.
    if ((name = at(profile, key)) != nullptr) break;
  }
  if (name == nullptr || !name->is_string() || name->get_ref<const std::string&>().empty()) return std::nullopt;

  SlicerPrinterProfile p;
  p.name = name->get<std::string>();
  p.model = p.name;
  const json* model = at(profile, "printer_model");
  // "model" is consulted only when "printer_model" is absent. If the member found is not a text,
  // the model stays equal to the name.
  if (model == nullptr) model = at(profile, "model");
  if (model != nullptr && model->is_string()) p.model = model->get<std::string>();

  p.nozzle_diameter = first_number_at(profile, kNozzleKeys).value_or(0.4);
  // X and Y come as a pair from the corners or separately from the size keys; the sources are not
  // mixed. In the second branch each axis has its own default, so a lone "bed_x" of 300 gives 300
  // by 220.
  if (auto bed = corner_bed(profile)) {
    p.bed_size_x = bed->first;
    p.bed_size_y = bed->second;
    p.bed_size_z = first_number_at(profile, kCornerZKeys).value_or(250);
  } else {
    p.bed_size_x = first_number_at(profile, kBedXKeys).value_or(220);
    p.bed_size_y = first_number_at(profile, kBedYKeys).value_or(220);
    p.bed_size_z = first_number_at(profile, kBedZKeys).value_or(250);
  }
  // Temperatures are read as whole numbers, so a text such as "260.5" is skipped and, with no
  // other key readable, the default applies.
  p.nozzle_temp_max = first_integer_at(profile, kNozzleTempKeys).value_or(260);
  p.bed_temp_max = first_integer_at(profile, kBedTempKeys).value_or(100);
  p.source = source;
  p.file_path = file_path;
  return p;
}

}  // namespace quorvane::slicer
