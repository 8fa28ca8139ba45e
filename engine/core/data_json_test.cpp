/*
 * Checks the wording of json errors against exceptions the library really throws, first through
 * DescribeJsonError alone and then through ReadDataJson with a file on disk. The expected strings
 * hold paths such as rows[1].n, so they match only when the library is built with its diagnostics.
 * The second test also checks that an exception of another type comes through as it is.
 */
#include "engine/core/data_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace orv {
namespace {

using nlohmann::json;

// The message a read of `doc` throws, as described.
std::string Described(const json& doc, const std::function<void(const json&)>& read) {
  try {
    read(doc);
  } catch (const json::exception& e) {
    return DescribeJsonError(e);
  }
  // Without this, a read that succeeds would show up only as an empty description.
  ADD_FAILURE() << "the read went through";
  return {};
}

TEST(DataJson, ErrorsAreDescribedByThePathOfTheValue) {
  const json doc = json::parse(R"({"rows": [{"n": 1}, {"n": "x"}], "a/b": {"c~d": ["yes"]}})");
  struct Case {
    const char* name;
    std::function<void(const json&)> read;
    const char* described;
  };
  const Case cases[] = {
      {"top-level key", [](const json& j) { (void)j.at("missing"); }, "key 'missing' not found"},
      {"key in a row", [](const json& j) { (void)j.at("rows").at(0).at("m"); }, "rows[0]: key 'm' not found"},
      {"type in a row", [](const json& j) { (void)j.at("rows").at(1).at("n").get<int>(); },
       "rows[1].n: type must be number, but is string"},
      {"index past the end", [](const json& j) { (void)j.at("rows").at(5); }, "rows: array index 5 is out of range"},
      {"escaped names", [](const json& j) { (void)j.at("a/b").at("c~d").at(0).get<int>(); },
       "a/b.c~d[0]: type must be number, but is string"},
  };
  // A failed lookup is reported at the container it was made on, so a key missing at the top has
  // no path; a failed conversion is reported at the value itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Described(doc, c.read), c.described);
  }
}

TEST(DataJson, ReadDataJsonNamesTheFileAndLetsOtherErrorsThrough) {
  const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "orv-data-json";
  std::filesystem::create_directories(root / "Data");
  std::ofstream(root / "Data/x.json") << R"({"list": [1, 2]})";
  const Resources res({root});

  EXPECT_EQ(ReadDataJson(res, "Data/x", [](const json& j) { return j.at("list").at(1).get<int>(); }), 2);
  try {
    // The list has two entries, so index 2 is the first one out of range.
    ReadDataJson(res, "Data/x", [](const json& j) { return j.at("list").at(2).get<int>(); });
    ADD_FAILURE() << "no error";
  } catch (const ResourceError& e) {
    // Only the start and end are compared, because the directory between them depends on the
    // machine.
    EXPECT_THAT(e.what(), ::testing::StartsWith("Data/x ("));
    EXPECT_THAT(e.what(), ::testing::EndsWith("x.json): list: array index 2 is out of range"));
  }
  // Not a json error: not this file's to explain.
  EXPECT_THROW(ReadDataJson(res, "Data/x", [](const json&) -> int { throw std::logic_error("other"); }), std::logic_error);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace orv
