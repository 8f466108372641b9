/*
 * Turns the command line into options, answers requests that need no game (help, version, the
 * catalogue), and otherwise prepares and runs the game, whose result becomes the exit code. Bad
 * options and failed preparation exit with 2.
 */
#include <iostream>
#include <string>

#include "app/game_app.h"
#include "app/options.h"
#include "app/stop_signal.h"
#include "levels/catalogue_json.h"

int main(int argc, char** argv) {
  auto args = rf::app::ArgumentsOf(argc, argv);
  auto parsed = rf::app::ParseOptions(args);
  if (auto* err = std::get_if<rf::app::ParseError>(&parsed)) {
    std::cerr << "ringfall: " << err->message << "\nTry 'ringfall --help'.\n";
    return 2;
  }
  auto& options = std::get<rf::app::Options>(parsed);
  if (options.help) {
    std::cout << rf::app::HelpText();
    return 0;
  }
  if (options.version) {
    std::cout << rf::app::VersionText() << "\n";
    return 0;
  }
  // With --autoplay, --levels chooses what is played, so the run goes on.
  if (options.levels && !options.autoplay) {
    std::cout << rf::CatalogueJson();
    return 0;
  }
  rf::app::InstallStopSignals();
  rf::app::GameApp app(options);
  std::string error;
  if (!app.Prepare(error)) {
    std::cerr << "ringfall: " << error << "\n";
    return 2;
  }
  return app.Run();
}
