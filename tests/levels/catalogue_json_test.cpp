// The catalogue as JSON lines.
#include "levels/catalogue_json.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "levels/catalogue.h"

namespace rf {
namespace {

// Splits on newlines with getline, which gives no extra empty element after a final newline, so
// text with 100 terminated lines yields exactly 100 entries. A blank line in the middle would
// still be counted.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CatalogueJson, OneLinePerLevelInIndexOrder) {
  const std::string text = CatalogueJson();
  ASSERT_FALSE(text.empty());
  // Checked on the raw text because Lines returns the same result with or without the last
  // newline.
  EXPECT_EQ(text.back(), '\n');
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 100u);
  // One line is compared whole, which fixes field order, number format and the lack of spaces. A
  // level with no modifier list is written as an empty array.
  EXPECT_EQ(lines[0], R"({"index":0,"speed":0.25,"players":[true,false,false,false],"rotating":0,)"
                      R"("onStart":[],"spawnWallDelayBase":0.6,"breakers":[false,false,false,false],)"
                      R"("pattern":["...www..",".....www","w.....ww","ww.....w",".www....","...www.."],)"
                      R"("waves":6,"count":6,"pieces":{"w":18}})");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // rfind from position 0 can match only at the start. The comma after the number keeps level 1
    // from matching a line that begins with index 10.
    EXPECT_EQ(lines[i].rfind("{\"index\":" + std::to_string(i) + ",", 0), 0u) << lines[i];
    EXPECT_EQ(lines[i].back(), '}');
  }
}

TEST(CatalogueJson, FieldsOfSomeLevels) {
  const std::vector<std::string> lines = Lines(CatalogueJson());
  ASSERT_EQ(lines.size(), 100u);
  struct Case {
    int index;
    const char* part;
  };
  for (const Case& c : std::vector<Case>{
           {8, R"("rotating":-100,)"},
           {37, R"("speed":0.45,"players":[true,false,true,false],"rotating":-30,)"},
           {42, R"("breakers":[true,false,true,false],)"},
           {42, R"("spawnWallDelayBase":0.45,)"},
           {47, R"("spawnWallDelayBase":0.06,)"},
           {44, R"("spawnWallDelayBase":0.3,)"},
           {61, R"("speed":0.2,)"},
           {61, R"("onStart":["MoveLeftRight","EnableCannon"],)"},
           {62, R"("onStart":[],)"},
           {75, R"("waves":19,"count":15,"pieces":{"w":10,"p":40,"u":30}})"},
           {99, R"("pattern":[".ww..a..","...a....","......a.","........","ww..ww..",)"},
       }) {
    EXPECT_NE(lines[static_cast<std::size_t>(c.index)].find(c.part), std::string::npos)
        << "level " << c.index << " lacks " << c.part;
  }
}

}  // namespace
}  // namespace rf
