#include "publisher/project_stage.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/environment.h"
#include "platform/file_links.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "publisher/project_directories.h"
#include "publisher/publisher_accounts.h"

namespace zelto {
namespace {

// Where the versions of the request's project folder live.
struct FolderPlaces {
  std::string live;      // the project folder: a link, a real directory, or nothing yet
  std::string parent;    // the directory that holds it
  std::string base;      // its own name
  std::string versions;  // parent\.base.versions
};

std::optional<FolderPlaces> PlacesOf(const CPublishRequest& request) {
  const std::string& live = request.projectDirectory;
  const std::size_t last = live.find_last_of("\\/");
  if (live.empty() || last == std::string::npos || last + 1 >= live.size()) return std::nullopt;
  FolderPlaces places{live, live.substr(0, last), live.substr(last + 1), ""};
  if (places.base == "." || places.base == "..") return std::nullopt;
  places.versions = places.parent + "\\." + places.base + ".versions";
  return places;
}

// "v" + the local time as YYYYMMDDhhmmss + "-" + eight hexadecimal digits.
std::string NewStageName() {
  const LocalClock now = LocalClockOf(env::Now()).value_or(LocalClock{});
  char text[32];
  std::snprintf(text, sizeof text, "v%04d%02d%02d%02d%02d%02d-%08x", now.year, now.month, now.day,
                now.hour, now.minute, now.second, static_cast<unsigned>(std::random_device()()));
  return text;
}

bool IsStageName(std::string_view name) {
  if (name.size() != 24 || name[0] != 'v' || name[15] != '-') return false;
  for (std::size_t i = 1; i < name.size(); ++i) {
    const char c = name[i];
    const bool digit = c >= '0' && c <= '9';
    if (i < 15 ? !digit : i > 15 && !digit && !(c >= 'a' && c <= 'f')) return false;
  }
  return true;
}

// Account and project name, as Publish checks them; the answer word when one is refused.
const char* Refusal(CPublishRequest& request) {
  if (!IsPublisher(request.GetParam("username"), request.GetParam("password"))) return "ERROR1420";
  const std::string projectName = request.GetParam("projectname");
  if (!IsAcceptedProjectName(projectName)) return "ERROR1421";
  request.SetProjectDirectories(projectName);
  if (!PlacesOf(request)) return "ERROR1421";
  return nullptr;
}

// The name of the version a link target names (".P.versions/<version>"), or empty.
std::string VersionNamed(const std::optional<std::string>& target) {
  if (!target) return "";
  const std::size_t slash = target->find_last_of('/');
  return slash == std::string::npos ? "" : target->substr(slash + 1);
}

}  // namespace

std::optional<std::string> StageDirectory(const CPublishRequest& request, std::string_view stage) {
  std::optional<FolderPlaces> places = PlacesOf(request);
  if (!places || !IsStageName(stage)) return std::nullopt;
  std::string directory = places->versions + "\\" + std::string(stage);
  if (!fs::DirectoryExists(directory)) return std::nullopt;
  return directory;
}

void StageProject(CPublishRequest& request) {
  if (const char* refused = Refusal(request)) return request.AppendPage(refused);
  const FolderPlaces places = *PlacesOf(request);
  if (EnsureDirectory(places.versions) == -1) return request.AppendPage("ERROR1400");
  std::string stage;
  for (int attempt = 0; attempt < 5 && stage.empty(); ++attempt) {
    std::string name = NewStageName();
    if (!fs::DirectoryExists(places.versions + "\\" + name) &&
        fs::CreateDirectory(places.versions + "\\" + name)) {
      stage = name;
    }
  }
  if (stage.empty()) return request.AppendPage("ERROR1400");
  const std::string directory = places.versions + "\\" + stage;
  if (fs::DirectoryExists(places.live) && !fs::CopyTree(places.live, directory)) {
    if (!fs::RemoveTree(directory)) fs::DiscardFile(directory);
    return request.AppendPage("ERROR1400");
  }
  request.AppendPage("OK " + stage);
}

void SwitchProject(CPublishRequest& request) {
  if (const char* refused = Refusal(request)) return request.AppendPage(refused);
  const FolderPlaces places = *PlacesOf(request);
  const std::string stage = request.GetParam("stage");
  if (!StageDirectory(request, stage)) return request.AppendPage("ERROR1423");

  // The new link is made beside the folder and renamed over it.
  const std::string link = places.parent + "\\." + places.base + ".link-" + stage;
  if (!fs::RemoveTree(link) || !fs::MakeLink("." + places.base + ".versions/" + stage, link)) {
    return request.AppendPage("ERROR1424");
  }
  const std::optional<std::string> before = fs::LinkTarget(places.live);
  std::string previous = VersionNamed(before);
  bool switched = false;
  if (before || !fs::DirectoryExists(places.live)) {
    switched = fs::RenameFile(link, places.live);
  } else {
    // A real folder becomes the version before this one.
    previous = "v" + stage.substr(1, 14) + "-00000000";
    const std::string kept = places.versions + "\\" + previous;
    if (fs::ExchangePaths(link, places.live)) {
      switched = true;
      if (!fs::RenameFile(link, kept)) previous.clear();  // the old folder stays beside the link
    } else if (fs::RenameFile(places.live, kept)) {
      switched = fs::RenameFile(link, places.live);
      if (!switched && !fs::RenameFile(kept, places.live)) previous.clear();
    }
  }
  if (!switched) {
    fs::DiscardFile(link);
    return request.AppendPage("ERROR1424");
  }

  // Versions older than the one before, and stages never switched, are removed.
  if (std::optional<std::vector<fs::DirectoryEntry>> entries = fs::ListDirectory(places.versions)) {
    for (const fs::DirectoryEntry& entry : *entries) {
      if (entry.name == stage || entry.name == previous) continue;
      if (!fs::RemoveTree(places.versions + "\\" + entry.name)) {
        fs::DiscardFile(places.versions + "\\" + entry.name);
      }
    }
  }
  request.AppendPage("OK");
}

}  // namespace zelto
