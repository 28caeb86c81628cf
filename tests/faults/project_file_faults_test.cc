// A project file replaced while a search reads it, through the whole request of the search server
// on SQLite. The file is larger than one read, and the environment seam replaces it right after
// the first block has been read, so the replacement always falls in the middle of the reading:
// renamed over, the search goes on with the file it opened and answers for that project; truncated
// in place, the reading runs out of bytes and the page says that the project cannot be read. The
// file that replaced the project is left as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

#include "cgi/server_entry.h"
#include "pages/results_table.h"
#include "platform/cgi_environment.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "tests/db/db_test_support.h"
#include "tests/search/search_world.h"

namespace zelto::testing {
namespace {

const ServerCommand kCommands[] = {{"Table", &TableCommand, nullptr}};

// The system's environment, but the first read of the file `path` is followed by `replace`.
class ReplacingEnvironment : public env::Environment {
 public:
  ReplacingEnvironment(std::string path, std::function<void()> replace)
      : path_(std::move(path)), replace_(std::move(replace)) {}

  int Open(const std::string& path, int flags, unsigned mode) override {
    const int fd = Environment::Open(path, flags, mode);
    if (fd >= 0 && path == path_) fd_ = fd;
    return fd;
  }
  long Read(int fd, char* buffer, std::size_t size) override {
    const long got = Environment::Read(fd, buffer, size);
    if (fd == fd_ && replace_) {
      std::exchange(replace_, nullptr)();
      replaced_ = true;
    }
    return got;
  }
  bool replaced() const { return replaced_; }

 private:
  std::string path_;
  std::function<void()> replace_;
  int fd_ = -1;
  bool replaced_ = false;
};

// A restriction that selects the rows above `id` and makes the project file larger than one read
// (64 KiB) with a comment.
std::string Restriction(int id) {
  return "ID > " + std::to_string(id) + " /* " + std::string(70000, 'x') + " */";
}

class ProjectFileFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const CarsWorld& world = CarsWorldFor(dbtest::Driver::kSqlite, "replaced");
    ASSERT_TRUE(world.ready) << world.why;
    source_ = world.source;
    table_ = world.table;
    config_ = dbtest::ScratchDir() + "/replaced.conf";
    ASSERT_TRUE(fs::WriteFileAtomic(
        config_, "[Directories\\127.0.0.1]\nZLT = " + ProjectDirectoryPath() + "\n"));
  }

  std::string Path(const std::string& project) const {
    return ProjectDirectoryPath() + "/" + project + ".zlt";
  }
  void WriteProject(const std::string& project, int id) const {
    WriteCarsProject(project, source_, table_, Restriction(id));
  }

  // The search server's whole answer to a results-table search of `project`.
  std::string Search(const std::string& project) const {
    cgienv::ScopedEnvironment variables(
        cgienv::Variables{{"REQUEST_METHOD", "GET"},
                          {"QUERY_STRING", "Table&Project=" + project + "&PRICE=20000"},
                          {"SERVER_NAME", "127.0.0.1"},
                          {"ZELTO_CONFIG", config_}});
    cgienv::StringSource input("");
    const ProgramOutput output = RunServerRequest(input, kCommands);
    return output.headerBlock + output.body;
  }

  dbtest::DataSource source_;
  std::string table_, config_;
};

TEST_F(ProjectFileFaultsTest, ReplacedWhileItIsRead) {
  const std::string kHtml = "Content-type: text/html\n\n";
  const std::string unreadable =
      kHtml + "<html><head>\n<title>Zelto</title>\n</head>\n<body>\n<BR><B>Zelto</B><BR>" +
      "\"Error, Project was created using a Desktop version newer than the Server version.\"" +
      "\n</body>\n</html>\n\n";
  struct Case {
    const char* label;
    bool renamedOver;  // else truncated in place to `keep` bytes
    off_t keep;
  } cases[] = {
      {"renamed over", true, 0},
      {"truncated to nothing", false, 0},
      {"truncated to its first half", false, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string project = "replaced";
    WriteProject(project, 1500);
    WriteProject("replacement", 2500);
    const std::string replacement = *fs::ReadFile(Path("replacement"));
    const std::string before = Search(project);
    ASSERT_EQ(before.find("Bad result set"), std::string::npos) << before;

    ReplacingEnvironment replacing(Path(project), [&] {
      if (c.renamedOver) {
        ASSERT_TRUE(fs::RenameFile(Path("replacement"), Path(project)));
      } else {
        ASSERT_EQ(::truncate(Path(project).c_str(), c.keep), 0);
      }
    });
    std::string during;
    {
      env::UseEnvironment use(replacing);
      during = Search(project);
    }
    ASSERT_TRUE(replacing.replaced());
    if (c.renamedOver) {
      EXPECT_EQ(during, before) << "the search answers for the file it opened";
      EXPECT_EQ(fs::ReadFile(Path(project)), replacement);
      const std::string after = Search(project);
      EXPECT_NE(after, before) << "the next search reads the new file";
      WriteProject(project, 2500);
      EXPECT_EQ(after, Search(project));
    } else {
      EXPECT_EQ(during, unreadable);
      EXPECT_EQ(fs::ReadFile(Path(project))->size(), static_cast<std::size_t>(c.keep));
    }
  }
}

}  // namespace
}  // namespace zelto::testing
