#include "publisher/publish_command.h"

#include <cctype>
#include <limits>
#include <optional>
#include <vector>

#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "publisher/file_kinds.h"
#include "publisher/project_directories.h"
#include "publisher/project_stage.h"
#include "publisher/publisher_accounts.h"
#include "publisher/upload_decoder.h"
#include "publisher/upload_leftovers.h"

namespace zelto {
namespace {

constexpr std::size_t kPlusSearchStart = 203;

// The upload text in a new file of its own in `directory`: its path, or nothing with the answer
// word in `error`.
std::optional<std::string> WriteUploadText(const std::string& directory, std::string_view data,
                                           const char*& error) {
  std::optional<std::string> path = fs::CreateUniqueFile(directory, kUploadTextStem);
  if (!path) {
    error = "ERROR1416";
    return std::nullopt;
  }
  fs::FileWriter writer;
  bool written = !data.empty() && writer.Open(*path) && writer.Append(data);
  written = writer.IsOpen() && writer.Close() && written;
  if (!written) {
    fs::DiscardFile(*path);
    error = "ERROR1410";
    return std::nullopt;
  }
  return path;
}

// Stores and decodes the upload in `directory` and gives it the target's name: the answer.
std::string StoreUploadIn(CPublishRequest& request, const std::string& directory,
                          const std::string& target) {
  // The upload is the largest value of the request: taken out of the map, not copied.
  std::string data;
  if (auto it = request.parameters.find("DATA"); it != request.parameters.end()) {
    data = std::move(it->second);
  }
  RestorePlusSigns(data);
  UploadDirectory guard(directory);
  const char* error = nullptr;
  std::optional<std::string> upload = WriteUploadText(directory, data, error);
  if (!upload) return error;
  data.clear();
  data.shrink_to_fit();

  if (int result = DecodeUploadFile(*upload); result != 0) {
    fs::DiscardFile(*upload);
    return "ERROR: " + std::to_string(result) + " Encoding file";
  }
  if (!fs::FileExists(*upload)) return "ERROR1411";
  auto announced = request.parameters.find("FILESIZE");
  std::int64_t size = announced == request.parameters.end() ? -1 : ParseFileSize(announced->second);
  if (!SizeMatches(*upload, size)) {
    fs::DiscardFile(*upload);
    return "ERROR1414";
  }
  if (!fs::RenameFile(*upload, target)) {
    fs::DiscardFile(*upload);
    return "ERROR1416";
  }
  return "OK";
}

// The answer of a publish request once the account and the names are accepted. The directories
// that a publish made go again when it fails (those that hold nothing).
std::string StoreUpload(CPublishRequest& request, const FileKind& kind,
                        const std::string& fileName) {
  std::vector<std::string> made;
  std::string answer;
  for (int i = 0; i < kind.createdCount && answer.empty(); ++i) {
    const CreatedDirectory& created = kind.created[i];
    if (EnsureDirectory(DirectoryPath(request, created.directory), &made) == -1) {
      answer = created.errorWord;
    }
  }
  if (answer.empty()) {
    const std::string& directory = DirectoryPath(request, kind.target);
    const std::string target = PathInDirectory(directory, fileName);
    answer = target.empty() ? "ERROR1416" : StoreUploadIn(request, directory, target);
  }
  if (answer != "OK") {
    for (auto level = made.rbegin(); level != made.rend(); ++level) {
      static_cast<void>(fs::RemoveEmptyDirectory(*level));
    }
  }
  return answer;
}

}  // namespace

void RestorePlusSigns(std::string& data) {
  std::size_t marker = data.find("base64");
  // With "base64" at position 10 the search starts at 13, inside the word itself, which holds no
  // space. Spaces before that point are kept.
  std::size_t from = marker == std::string::npos ? kPlusSearchStart : marker + 3;
  for (std::size_t i = from; i < data.size(); ++i) {
    if (data[i] == ' ') data[i] = '+';
  }
}

std::int64_t ParseFileSize(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    // The limit is tested before multiplying because signed overflow is undefined. After
    // 922337203685477580 a digit 7 still gives the exact maximum, while for 8 the limit is
    // 922337203685477579, so the value becomes the maximum and further digits keep it there.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

bool SizeMatches(std::string_view path, std::int64_t announced) {
  if (announced == -1) return true;
  std::optional<std::int64_t> size = fs::FileSize(path);
  return size && *size == announced;
}

void Publish(CPublishRequest& request) {
  const std::string projectName = request.GetParam("projectname");
  if (!IsPublisher(request.GetParam("username"), request.GetParam("password"))) {
    request.AppendPage("ERROR1420");
    return;
  }
  if (!IsAcceptedProjectName(projectName)) {
    request.AppendPage("ERROR1421");
    return;
  }
  const FileKind* kind = FindFileKind(request.GetParam("type"));
  if (kind == nullptr) {
    request.AppendPage("ERROR1422");
    return;
  }
  std::optional<std::string> fileName = LocalFileName(request.GetParam("localfile"));
  if (!fileName) {
    request.AppendPage("ERROR1421");
    return;
  }
  // A body that ended before its length would be published short; with a size to check the
  // decoded file against, that check decides.
  if (request.bodyCut && request.parameters.find("FILESIZE") == request.parameters.end()) {
    request.AppendPage("ERROR1414");
    return;
  }
  request.SetProjectDirectories(projectName);
  // A whole-project publish writes the project folder's files into its stage.
  if (const std::string stage = request.GetParam("stage"); !stage.empty()) {
    std::optional<std::string> staged = StageDirectory(request, stage);
    if (!staged) {
      request.AppendPage("ERROR1423");
      return;
    }
    request.projectDirectory = *staged;
    request.cgiDirectory = *staged;
  }
  request.AppendPage(StoreUpload(request, *kind, *fileName));
}

}  // namespace zelto
