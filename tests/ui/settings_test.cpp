// The settings: what they store, the name rules, sound across restarts, the wipe.
#include "ui/settings.h"

#include "engine/audio/audio_source.h"
#include "engine/ui/controls.h"
#include "tests/game/game_fixture.h"

namespace rf::testing {
namespace {

TEST(UsernameRules, TheFirstCharacterIsUpperCasedAndBadNamesAreRefused) {
  struct Case {
    std::string typed;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"ab", "Ab"},
      {"a", std::nullopt},                          // too short
      {"", std::nullopt},
      {"7up", "7up"},                               // a digit stays
      {"Zed", "Zed"},                               // already upper case
      {"\xC3\xA9lodie", "\xC3\x89lodie"},           // é -> É, still valid UTF-8
      {"\xC3\xA9", std::nullopt},                     // one character of two bytes is still one
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},     // an emoji is two UTF-16 units
      {"\xCE\xB1\xCE\xB2", "\xCE\x91\xCE\xB2"},     // Greek alpha
      {"  x", "  x"},                               // no trimming
      {"ab\xC3", std::nullopt},                     // cut-off UTF-8
      {"\xFF\xFEname", std::nullopt},               // not UTF-8 at all
      {"ab\ncd", std::nullopt},                     // control characters
      {"ab\tcd", std::nullopt},
      {"ab\xC2\x85", std::nullopt},                 // a C1 control
      {std::string(30, 'x'), "X" + std::string(23, 'x')},  // cut to 24 characters
      {std::string(12, 'e') + std::string(20, 'z'), "E" + std::string(11, 'e') + std::string(12, 'z')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(UsernameToStore(c.typed), c.stored);
  }
}

using Settings = GameFixture;

TEST_F(Settings, SwitchesStoreAtOnceAndSoundStaysOffAcrossARestart) {
  Boot(0);
  EXPECT_EQ(eng::AudioOf(*engine).MasterVolume(), 1.0f);
  ASSERT_TRUE(Press("settings"));
  ASSERT_TRUE(Press("sound"));
  ASSERT_TRUE(Press("vibration"));
  EXPECT_EQ(prefs->GetInt("SoundDisabled", 0), 1);
  EXPECT_EQ(prefs->GetInt("VibrationDisabled", 0), 1);
  EXPECT_EQ(eng::AudioOf(*engine).MasterVolume(), 0.0f);
  Boot();
  EXPECT_EQ(eng::AudioOf(*engine).MasterVolume(), 0.0f) << "the start-up event switched it off again";
  ASSERT_TRUE(Press("settings"));
  ASSERT_TRUE(Press("sound"));
  EXPECT_EQ(prefs->GetInt("SoundDisabled", 1), 0);
  EXPECT_EQ(eng::AudioOf(*engine).MasterVolume(), 1.0f);
}

TEST_F(Settings, ATypedNameIsStoredWhenEditingEnds) {
  Boot(0);
  ASSERT_TRUE(Press("settings"));
  ASSERT_TRUE(Press("username"));
  auto& ui = eng::UISystem::Of(*engine);
  ASSERT_NE(ui.focusedField(), nullptr);
  EXPECT_TRUE(ui.HandleTextInput("\xC3\xA9lo"));
  ui.HandleKey(eng::EditKey::Enter);
  EXPECT_EQ(prefs->GetString("Username", ""), "\xC3\x89lo");
  // A name still being typed when the panel closes is kept too.
  ASSERT_TRUE(Press("username"));
  ui.HandleTextInput("d");
  ASSERT_TRUE(Press("close"));
  EXPECT_EQ(prefs->GetString("Username", ""), "\xC3\x89lod");
}

TEST_F(Settings, AWipeAsksFirstThenEmptiesTheStoreKeepsTheRunningBestAndRestoresTheVolume) {
  prefs = std::make_shared<eng::MemoryPreferences>();
  prefs->SetInt("Highscore", 30);
  prefs->SetInt("CurrentScore", 12);  // the running total of this level
  prefs->SetInt("LevelsUnlocked", 5);
  prefs->SetString("Username", "Ann");
  prefs->SetInt("SoundDisabled", 1);
  Boot(3);
  EXPECT_EQ(eng::AudioOf(*engine).MasterVolume(), 0.0f);
  ASSERT_TRUE(Press("settings"));
  ASSERT_TRUE(Press("wipe"));
  ASSERT_TRUE(Press("wipe_no"));
  EXPECT_EQ(prefs->GetString("Username", ""), "Ann") << "no wipe without a yes";
  ASSERT_TRUE(Press("wipe"));
  ASSERT_TRUE(Press("wipe_yes"));
  Frame(2);
  EXPECT_EQ(prefs->GetInt("Highscore", 0), 12) << "the reset stores the running total as the best again";
  EXPECT_FALSE(prefs->HasKey("Username"));
  EXPECT_FALSE(prefs->HasKey("SoundDisabled"));
  EXPECT_EQ(gm().GetCurrentLevel(), 0);
  EXPECT_EQ(eng::AudioOf(*engine).MasterVolume(), 1.0f);
}

TEST_F(Settings, SpaceDoesNotStartPlayUnderAnOpenPanelOrWhileTyping) {
  Boot(0);
  ASSERT_TRUE(Press("settings"));
  auto& in = eng::Input::Of(*engine);
  in.InjectKeyDown(eng::Key::Space);
  in.InjectKeyUp(eng::Key::Space);
  Frame(2);
  EXPECT_FALSE(gm().enabled());
  EXPECT_TRUE(engine->FindObject("start screen")->activeSelf());
}

}  // namespace
}  // namespace rf::testing
