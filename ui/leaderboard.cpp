/*
 * Works out the board as plain data first and then writes it to the scene. PopulateNow gathers the
 * row components and the stored score, hands them to FillLeaderboard, and copies the result into
 * the rows, the separate user row and the sentence. The trace comes last and reads the widgets
 * back where it can, so it reports what is shown after all changes.
 */
#include "ui/leaderboard.h"

#include <cmath>

#include "engine/prefs/preferences.h"
#include "engine/ui/graphic.h"
#include "game/game_manager.h"
#include "game/pref_keys.h"

namespace rf {

namespace {

// The search resumes after the inserted text, so a replacement that itself contains the pattern is
// not expanded again.
void ReplaceAll(std::string& s, std::string_view what, std::string_view with) {
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

}  // namespace

const std::vector<std::string>& DefaultRivalNames() {
  static const std::vector<std::string> names = {
      "Tobin Ravelle", "QuillJ_",  "Norvasso", "Petrik0291",    "BigRR7171", "Lumo.Z808", "Halde Brannick",
      "Oren Castabel", "Gulvane",  "Brixer_",  "__ZoomZoomZ__", "Felanor7",  "K4K4K4"};
  return names;
}

// With maxTotalScore 1030, four rows and a high score of 700, the rival scores run 1000, 800, 640,
// 512. The user beats 640 and takes row 3; row 4 shows the fourth name with 512, so the third name
// and its score are not listed.
LeaderboardFill FillLeaderboard(int rowCount, const std::vector<std::string>& names, int maxTotalScore,
                                int highscore, const std::string& userLabel) {
  LeaderboardFill out;
  // The row count is limited by the names and never drops below zero, which keeps the names[i - 1]
  // access in range.
  const int rows = std::max(0, std::min(rowCount, static_cast<int>(names.size())));
  const std::string h = std::to_string(highscore);
  int r = maxTotalScore - 30;
  for (int i = 1; i <= rows; ++i) {
    if (out.userRow >= 0 || r >= highscore) {
      // Ties go to the rival.
      out.rows.push_back({std::to_string(i), names[static_cast<std::size_t>(i - 1)], std::to_string(r), false});
    } else {
      // Taken before the push, so it is the index of the row about to be added; rank is one
      // higher.
      out.userRow = static_cast<int>(out.rows.size());
      out.rows.push_back({std::to_string(i), userLabel, h, true});
      out.separate = {"#" + std::to_string(i), userLabel, h, false};
      out.rank = i;
    }
    // The score falls on the user's row too, which keeps later rivals at the scores their places
    // would have anyway. The cast drops the fraction.
    r = static_cast<int>(static_cast<float>(r) * 0.8f);
  }
  if (out.userRow < 0) {
    // An estimate of how far below the list the user stands. Below the last
    // listed rival the estimate can still come out inside the list, or, above
    // the next rival score, not be a number at all: the user is then the
    // first place under the list.
    const float gap = static_cast<float>(r - highscore);
    // By now r is the score of the first rival not listed. With three rows and r = 512, a high
    // score of 500 gives a gap of 12 and 12^1.5 = 41.57, so rank 41. A high score of 510 gives 2,
    // which is raised to 4, the first place under the list.
    const int estimate = gap > 0 ? static_cast<int>(std::pow(gap, 1.5f)) : 0;
    out.rank = std::max(estimate, rows + 1);
    out.separate = {std::to_string(out.rank), userLabel, h, false};
  }
  return out;
}

// References that resolve to nothing are skipped, so a row may lack any of its three texts.
void LeaderboardPlayerAdd::Set(const std::string& number, const std::string& name, const std::string& score) {
  if (auto* t = textNumber.Get()) t->SetText(number);
  if (auto* t = textName.Get()) t->SetText(name);
  if (auto* t = textScore.Get()) t->SetText(score);
}

void LeaderboardPlayerAdd::EnableBackground() {
  if (auto* b = backgroundHighlight.Get()) b->SetEnabled(true);
}

void LeaderboardMan::PopulateNow() {
  auto* prefs = engine().FindContext<eng::Preferences>();
  // The local pointer does not hide the namespace of the same name: lookup of a name before ::
  // ignores variables.
  const std::string label =
      (prefs ? prefs->GetString(prefs::Username, prefs::kDefaultUsername) : std::string(prefs::kDefaultUsername)) +
      " (You)";
  const int highscore = prefs ? prefs->GetInt(prefs::Highscore, 0) : 0;
  eng::GameObject* list = playerList.Get();
  std::vector<LeaderboardPlayerAdd*> rows;
  // Rows are taken from the direct children in their order, so that order decides which place a
  // row shows. Children without the component are passed over.
  if (list)
    for (eng::GameObject* child : list->transform().children())
      if (auto* row = child->GetComponent<LeaderboardPlayerAdd>()) rows.push_back(row);
  const LeaderboardFill fill =
      FillLeaderboard(static_cast<int>(rows.size()), names, GameManager::GetMaxTotalScore(), highscore, label);

  std::vector<std::string> places, shownNames, scores;
  std::vector<std::int64_t> highlighted;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Rows beyond the names stay out of sight.
    rows[i]->gameObject().SetActive(i < fill.rows.size());
    if (i >= fill.rows.size()) continue;
    const LeaderboardRow& row = fill.rows[i];
    rows[i]->Set(row.place, row.name, row.score);
    if (row.highlighted) rows[i]->EnableBackground();
    auto* bg = rows[i]->backgroundHighlight.Get();
    places.push_back(row.place);
    shownNames.push_back(row.name);
    scores.push_back(row.score);
    // Read from the image itself rather than from row.highlighted, so the trace tells whether the
    // background is really on.
    highlighted.push_back(bg && bg->enabled() ? 1 : 0);
  }
  auto* you = thisPlayer.Get();
  if (you) {
    you->Set(fill.separate.place, fill.separate.name, fill.separate.score);
    if (fill.userRow >= 0) you->gameObject().SetActive(false);
  }
  // Filled in place: the first filling's numbers stay.
  if (auto* sentence = thisPlayerText.Get()) {
    std::string s = sentence->text();
    ReplaceAll(s, "(highscore)", std::to_string(highscore));
    ReplaceAll(s, "(rank)", std::to_string(fill.rank));
    sentence->SetText(s);
  }
  // Must follow the SetActive call above, or the trace would miss that the separate row was just
  // hidden.
  const bool separateShown = you && you->gameObject().activeSelf();
  engine().trace().Emit(
      "leaderboard",
      {{"place", places},
       {"name", shownNames},
       {"score", scores},
       {"highlighted", highlighted},
       {"separate", std::vector<std::string>{fill.separate.place, fill.separate.name, fill.separate.score}},
       {"separateShown", separateShown},
       {"sentence", thisPlayerText.Get() ? thisPlayerText.Get()->text() : std::string()}});
}

}  // namespace rf
