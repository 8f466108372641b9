#pragma once
// The local leaderboard: a fixed field of made-up rivals whose scores fall by
// a fifth from row to row, with the user's row placed by the stored high score.
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace eng {
class Text;
class Image;
}  // namespace eng

namespace rf {

// The rivals' names, in row order.
const std::vector<std::string>& DefaultRivalNames();

// What one filling of the board shows, worked out apart from the scene.
struct LeaderboardRow {
  std::string place, name, score;
  bool highlighted = false;
  bool operator==(const LeaderboardRow&) const = default;
};
struct LeaderboardFill {
  std::vector<LeaderboardRow> rows;  // one per shown row
  int userRow = -1;                  // index into rows, or -1 when the user is not among them
  LeaderboardRow separate;           // the user's own row under the list
  int rank = 0;                      // the place "(rank)" shows
};
// rowCount rows (no more than there are names), the best score the catalogue
// allows, the stored high score and the user's label.
LeaderboardFill FillLeaderboard(int rowCount, const std::vector<std::string>& names, int maxTotalScore,
                                int highscore, const std::string& userLabel);

class LeaderboardPlayerAdd : public eng::Component {
 public:
  eng::Ref<eng::Text> textNumber, textName, textScore;
  eng::Ref<eng::Image> backgroundHighlight;
  void Set(const std::string& number, const std::string& name, const std::string& score);
  void EnableBackground();
};

class LeaderboardMan : public eng::Component {
 public:
  eng::ObjectHandle playerList;
  eng::Ref<LeaderboardPlayerAdd> thisPlayer;
  eng::Ref<eng::Text> thisPlayerText;
  std::vector<std::string> names = DefaultRivalNames();

  void OnEnable() override { PopulateNow(); }
  void PopulateNow();
};

}  // namespace rf
