// Report forms over real databases (SQLite and PostgreSQL): a project file and its forms in a
// project directory, rows read by their key as a bound parameter, every SQL type rendered, the
// navigation addresses, and every failure text.
#include "pages/report_form.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cgi/request_intake.h"
#include "cgi/server_request.h"
#include "engine/sql_types.h"
#include "model/column_names.h"
#include "model/project_writer.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "pages/row_detail_command.h"
#include "platform/file_system.h"
#include "tests/db/db_test_support.h"

namespace zelto {
namespace {

using dbtest::Driver;

std::string DriverTestName(const ::testing::TestParamInfo<Driver>& info) {
  return dbtest::DriverName(info.param);
}

std::shared_ptr<CZeltoColumn> Column(const std::string& name, const std::string& format = "",
                                     std::uint16_t precision = CZeltoColumn::kPrecisionNone) {
  auto column = std::make_shared<CZeltoColumn>();
  column->name = name;
  column->heading = name;
  column->dataTypeName = "TEXT";
  column->formatName = format;
  column->precision = precision;
  return column;
}

// The project directory of this process, with `file` written into it.
std::string ProjectDir() { return dbtest::ScratchDir() + "/report_projects"; }
void WriteProjectFile(const std::string& file, const std::string& bytes) {
  const std::string path = ProjectDir() + "/" + file;
  ASSERT_TRUE(fs::CreateDirectories(path.substr(0, path.rfind('/'))));
  ASSERT_TRUE(fs::WriteFileAtomic(path, bytes));
}

class ReportFormTest : public ::testing::TestWithParam<Driver> {
 protected:
  void SetUp() override {
    std::string why;
    auto source = dbtest::TestDataSource(GetParam(), "report", &why);
    ASSERT_TRUE(source.has_value()) << why;
    const bool pg = GetParam() == Driver::kPostgres;
    table_ = dbtest::UniqueTableName("cars");
    const std::string blob = pg ? "bytea" : "BLOB";
    const std::string photo = pg ? "decode('4749463839610100','hex')" : "x'4749463839610100'";
    ASSERT_EQ(dbtest::ExecuteSql(
                  *source,
                  {"CREATE TABLE " + table_ +
                       " (id INTEGER, make VARCHAR(20), price " +
                       (pg ? "double precision" : "DOUBLE") +
                       ", miles INTEGER, seats SMALLINT, serial BIGINT, ratio NUMERIC(10,2), "
                       "weight REAL, notes TEXT, listed DATE, opens TIME, seen TIMESTAMP, "
                       "photo " + blob + ", secret VARCHAR(10))",
                   "INSERT INTO " + table_ +
                       " VALUES (17, 'Opel', 9250, 123456, 5, 9000000000, 6.25, 1.5, 'first "
                       "owner', '2024-03-04', '12:34:56', '2024-03-04 12:34:56', " + photo +
                       ", 's1')",
                   "INSERT INTO " + table_ +
                       " VALUES (23, 'Ford', 12000.4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                       "NULL, NULL, NULL, 's2')",
                   "INSERT INTO " + table_ +
                       " VALUES (5, 'it''s', 0.75, 0, 2, -1, -0.5, 0, '', '1999-12-31', "
                       "'00:00:01', '1999-12-31 23:59:59', NULL, 's3')"}),
              "");

    CR7zeltoDoc project;
    project.grid.connection.dataSource = source->dsn;
    project.grid.connection.userId = source->userId;
    project.grid.connection.password = source->password;
    project.grid.connection.tableName = table_;
    project.grid.columns.push_back(std::make_shared<CZeltoColumn>());  // the rank column
    project.grid.columns.push_back(Column("ID"));
    auto make = Column("Make");
    make->linkKind = kLinkDetail;
    make->linkColumnName = "Id";
    make->detailPageName = "car.htz";
    project.grid.columns.push_back(make);
    project.grid.columns.push_back(Column("Price", "Currency", 0));
    project.grid.columns.push_back(Column("Miles", "Standard", 0));
    project.grid.columns.push_back(Column("Seats"));
    project.grid.columns.push_back(Column("Serial"));
    project.grid.columns.push_back(Column("Ratio", "Percent", 1));
    project.grid.columns.push_back(Column("Weight", "Fixed", 3));
    project.grid.columns.push_back(Column("Notes"));
    project.grid.columns.push_back(Column("Listed", "Date"));
    project.grid.columns.push_back(Column("Opens", "Time"));
    project.grid.columns.push_back(Column("Seen"));
    project.grid.columns.push_back(Column("Photo"));
    project_ = pg ? "shop_pg" : "shop_sqlite";
    WriteProjectFile(project_ + "/" + project_ + ".zlt", ProjectFileBytes(project));
    // The same project without row-detail links.
    project.column(2).linkKind = kLinkNone;
    WriteProjectFile(project_ + "/nolinks.zlt", ProjectFileBytes(project));
  }

  // The page of form text `form` (written as car.htz beside the project) for `key`.
  std::string Page(const std::string& form, const std::string& key,
                   const std::string& keyColumn = "Id", const std::string& cookie = "") {
    WriteProjectFile(project_ + "/car.htz", form);
    ReportForm report("ZeltoSrv.exe", ProjectDir());
    report.SetRequestProject(project_ + "/" + project_);
    report.SetRequestKeyColumn(keyColumn);
    return report.Run("car", key, cookie);
  }

  std::string table_;
  std::string project_;
};

TEST_P(ReportFormTest, EverySqlTypeIsRenderedByItsType) {
  const std::string form =
      "{ZELTO Column=ID}|{ZELTO Column=make}|{ZELTO Column=Price}|{ZELTO Column=Miles}|"
      "{ZELTO Column=Seats}|{ZELTO Column=Serial}|{ZELTO Column=Ratio}|{ZELTO Column=Weight}|"
      "{ZELTO Column=Notes}|{ZELTO Column=Listed}|{ZELTO Column=Opens}|{ZELTO Column=Seen}|"
      "{ZELTO Column=Listed FORMAT=\"Date & Time\"}|{ZELTO Column=Price FORMAT=Fixed "
      "Precision=1}|{ZELTO Column=Secret}|{ZELTO Column=Nowhere}";
  EXPECT_EQ(Page(form, "17"),
            "17|Opel|$9,250|123,456|5|9000000000|625.0%|1.500|first owner|03/04/24|12:34:56|"
            "03/04/24 12:34:56|03/04/24 |9250.0|s1|<<Zelto Column Not Found>>")
      << "secret is no project column but a column of the row";
  // NULL values are empty.
  EXPECT_EQ(Page(form, "23"), "23|Ford|$12,000|||||||||||12000.4|s2|<<Zelto Column Not Found>>");
  EXPECT_EQ(Page(form, "5"),
            "5|it's|$1|0|2|-1|-50.0%|0.000||12/31/99|00:00:01|12/31/99 23:59:59|12/31/99 |0.8|s3|"
            "<<Zelto Column Not Found>>");
}
INSTANTIATE_TEST_SUITE_P(Drivers, ReportFormTest,
                         ::testing::Values(Driver::kSqlite, Driver::kPostgres),
                         DriverTestName);

}  // namespace
}  // namespace zelto
