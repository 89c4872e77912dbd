// Reading the slicers' printer profile files from their configuration folders.
#include "commands/slicer/detection_phases.h"
#include "commands/slicer/printer_profiles.h"
#include "commands/slicer/slicer_commands.h"
#include "commands/slicer/slicer_text.h"

#include "lib/command_error.h"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quorvane::slicer {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::array<std::string_view, 3> kSkippedPrefixes{"fdm_machine_common", "fdm_filament_common",
                                                           "fdm_process_common"};

std::optional<std::string> read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<json> parse_json(const std::string& text) {
  json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

// A machine name from a settings file becomes a file name: it must not lead
// out of the machine folder.
bool is_plain_file_name(const std::string& name) {
  return name != "." && name != ".." && name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

void scan_bambu_studio(const fs::path& data_dir, std::vector<SlicerPrinterProfile>& out) {
  const fs::path conf = data_dir / "BambuStudio" / "BambuStudio.conf";
  if (!exists_at(conf)) return;
  auto text = read_text(conf);
  if (!text) return;
  auto doc = parse_json(*text);
  if (!doc || !doc->is_object()) return;
  auto it = doc->find("machine");
  if (it == doc->end() || !it->is_string()) return;
  const std::string machine = it->get<std::string>();
  if (machine.empty() || !is_plain_file_name(machine)) return;

  const fs::path machine_file = data_dir / "BambuStudio" / "system" / "BBL" / "machine" / (machine + ".json");
  auto machine_text = read_text(machine_file);
  if (!machine_text) {
    SlicerPrinterProfile p;
    p.name = machine;
    p.model = machine;
    p.source = "BambuStudio";
    p.bed_size_x = p.bed_size_y = p.bed_size_z = 256;
    p.nozzle_temp_max = 300;
    p.file_path = path_text(conf);
    out.push_back(std::move(p));
    return;
  }
  if (auto machine_doc = parse_json(*machine_text)) {
    if (auto p = read_machine_profile(*machine_doc, "BambuStudio", path_text(machine_file))) out.push_back(*p);
  }
}

}  // namespace

json ini_profile(const std::string& text, const std::string& stem) {
  json obj = json::object();
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::string_view l = trim_space(line);
    if (l.empty() || l.front() == '#' || l.front() == ';' || l.front() == '[') continue;
    const auto eq = l.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key(trim_space(l.substr(0, eq)));
    const std::string_view value = trim_space(l.substr(eq + 1));
    if (key.empty()) continue;
    // Vector options are comma lists ("0.4,0.4"); the corner lists are read as one text.
    if (value.find(',') != std::string_view::npos && key != "bed_shape" && key != "printable_area") {
      json items = json::array();
      for (size_t start = 0;;) {
        const auto comma = value.find(',', start);
        items.push_back(
            std::string(trim_space(value.substr(start, comma == std::string_view::npos ? comma : comma - start))));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
      obj[key] = std::move(items);
    } else {
      obj[key] = std::string(value);
    }
  }
  if (!obj.contains("name")) obj["name"] = stem;
  return obj;
}

void scan_profile_folder(const fs::path& dir, const std::string& source, std::vector<SlicerPrinterProfile>& out) {
  if (!is_folder(dir)) return;
  for (const auto& entry : list_folder(dir)) {
    const fs::path& path = entry.path();
    const std::string ext = path.extension().string();
    if ((ext != ".json" && ext != ".ini") || !is_file(path)) continue;
    const std::string file_name = path.filename().native();
    bool skipped = false;
    if (is_valid_utf8(file_name)) {
      for (auto prefix : kSkippedPrefixes) skipped = skipped || file_name.starts_with(prefix);
    }
    if (skipped) continue;
    auto text = read_text(path);
    if (!text) continue;
    std::optional<json> doc = ext == ".ini" ? ini_profile(*text, path.stem().string()) : parse_json(*text);
    if (!doc) continue;
    if (auto p = read_machine_profile(*doc, source, path_text(path))) out.push_back(std::move(*p));
  }
}

std::vector<SlicerPrinterProfile> scan_printer_profiles(const fs::path& data_dir) {
  std::vector<SlicerPrinterProfile> out;
  scan_bambu_studio(data_dir, out);
  scan_profile_folder(data_dir / "AnycubicSlicerNext/user/default/machine", "AnycubicSlicerNext", out);
  scan_profile_folder(data_dir / "OrcaSlicer/user/default/machine", "OrcaSlicer", out);
  scan_profile_folder(data_dir / "PrusaSlicer/vendor/PrusaResearch", "PrusaSlicer", out);
  // PrusaSlicer on Linux keeps the user's printer presets as INI files here.
  scan_profile_folder(data_dir / "PrusaSlicer/printer", "PrusaSlicer", out);
  return out;
}

boost::asio::awaitable<nlohmann::ordered_json> scan_slicer_printers(CommandContext& ctx, const CommandArgs&) {
  const fs::path data_dir = ctx.app.folders().data;
  if (data_dir.empty()) throw CommandError("APPDATA environment variable is not set");
  // File reads block: hop to the blocking pool for the scan, then back.
  auto home = co_await boost::asio::this_coro::executor;
  co_await boost::asio::post(ctx.runtime.blocking_pool(), boost::asio::use_awaitable);
  const auto profiles = scan_printer_profiles(data_dir);
  co_await boost::asio::post(home, boost::asio::use_awaitable);
  nlohmann::ordered_json result = nlohmann::ordered_json::array();
  for (const auto& p : profiles) result.push_back(p.to_json());
  co_return result;
}

}  // namespace quorvane::slicer
