#pragma once
// The render system: one per Engine, drawing into one target.
//
//   Window     a window the app made (not owned); drawn and presented every frame
//   Offscreen  no display: SDL's offscreen video driver with its OpenGL renderer
//              (Mesa llvmpipe), whose frames are byte-identical across runs
//   Software   SDL's software renderer on a surface for clears and textures,
//              the shapes filled by our own rasteriser (raster.h); needs no
//              video and no driver, and gives the same bytes on every machine
//
// Offscreen falls back to Software (with a log line) when it cannot start.
// Headless targets draw only when a draw was requested (a screenshot is due);
// with `startWhenDrawn` they also make their SDL renderer and fonts only for
// the first frame drawn, so a run that never draws never loads a driver.
//
// A frame: clear, every enabled renderer of an active object under the main
// camera (lowest world y first, ties in creation order), then the overlays
// (the UI) in the order they were added. Everything is drawn into an
// XRGB8888 surface or texture so the last frame can be read back exactly.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/render/draw2d.h"
#include "engine/render/text.h"
#include "engine/render/texture.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace eng {

class GeometryBatch;

enum class RenderTarget { Window, Offscreen, Software };
const char* ToString(RenderTarget target);

struct RenderOptions {
  RenderTarget target = RenderTarget::Offscreen;
  SDL_Window* window = nullptr;  // Window: the app's window, which must outlive the system
  bool vsync = true;             // Window
  // Window: a frame whose drawing would be the same as the last one's is not
  // sent again (the window keeps showing it).
  bool skipUnchangedFrames = false;
  int width = 720, height = 1280;  // headless targets
  bool fallbackToSoftware = true;  // Offscreen
  std::string assetsDir;           // fonts are looked for in <assetsDir>/fonts first
  FontFiles fonts;                 // empty: FontFiles::Default(assetsDir)
  std::size_t textCacheEntries = 256;
  bool startWhenDrawn = false;     // headless targets: start at the first draw
  // GL targets on Mesa's software rasteriser (llvmpipe): at most this many
  // worker threads (never more than the cores), unless LP_NUM_THREADS is
  // set; 0 leaves the number to the driver. Other drivers ignore it.
  int softwareGlThreads = 8;
};

// Keeps the GL driver libraries loaded for the rest of the process. SDL
// unloads them with the last renderer, and the driver's own allocations then
// read as leaks; GL targets pin them as they start, so a process that never
// draws with GL never loads them.
void KeepGraphicsDriverLoaded();

// Caps Mesa's software rasteriser at `threads` workers (and the cores) for
// GL contexts made from now on, by LP_NUM_THREADS, unless that is already
// set; done once a process, before any GL context exists.
void LimitSoftwareRasteriserThreads(int threads);

class RenderSystem {
 public:
  // Creates the system, stores it as the engine's RenderSystem context and
  // plugs it into the engine's render hook. Null (and a log line) if no
  // target could be made at all.
  static std::shared_ptr<RenderSystem> Install(Engine& engine, RenderOptions options);

  ~RenderSystem();
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  RenderTarget target() const { return target_; }
  bool headless() const { return target_ != RenderTarget::Window; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The SDL renderer's name ("opengl", "software", ...; "no" before it starts).
  std::string rendererName() const;
  // Whether the SDL side has been made (always, unless started when drawn).
  bool started() const { return renderer_ != nullptr; }

  Color clearColor{0, 0, 0, 1};

  // Headless targets draw at the next frame only when requested; the flag
  // clears once drawn.
  bool drawRequested = false;
  void RequestDraw() { drawRequested = true; }

  // Draws a frame now (also presents in a window).
  void Draw();
  std::uint64_t framesDrawn() const { return framesDrawn_; }
  // Window frames not sent because nothing in them changed.
  std::uint64_t framesUnchanged() const { return framesUnchanged_; }
  // The next frame is sent even if unchanged (the window was uncovered).
  void ForceRedraw() { forceRedraw_ = true; }
  // SDL geometry draws and their vertices in the last frame.
  std::size_t lastDrawCalls() const { return lastDrawCalls_; }
  std::size_t lastVertices() const { return lastVertices_; }

  // Overlays run after the world, in the order added. Returns an id.
  int AddOverlay(std::function<void(Draw2D&)> overlay);
  void RemoveOverlay(int id);

  // The last drawn frame (drawn now if there is none yet) as XRGB8888 rows.
  std::vector<std::uint32_t> ReadPixels();
  // Writes the last drawn frame as a PNG. False (and a log line) on failure.
  bool SaveScreenshot(const std::string& path);

  std::shared_ptr<Texture> CreateTexture(SDL_Surface* surface);

  TextCache& text() {
    EnsureStarted();
    return *text_;
  }
  SDL_Renderer* sdlRenderer() const { return renderer_; }

 private:
  RenderSystem(Engine& engine, const RenderOptions& options);
  bool Start(const RenderOptions& options);
  // Makes the SDL side now if it is not there yet; false if it cannot be.
  bool EnsureStarted();
  bool StartOffscreen(const RenderOptions& options);
  bool StartSoftware(const RenderOptions& options);
  bool StartWindow(const RenderOptions& options);
  bool EnsureTargetTexture();
  void DrawWorld();
  void DrawAll();
  // What the frame would draw, drawing nothing.
  std::uint64_t FrameSignature();
  void OnRenderHook();
  void Teardown();

  Engine& engine_;
  Log& log_;
  RenderOptions options_;
  bool startFailed_ = false;
  RenderTarget target_ = RenderTarget::Offscreen;
  SDL_Window* window_ = nullptr;
  bool ownsWindow_ = false;
  bool videoStarted_ = false;
  SDL_Surface* surface_ = nullptr;        // Software
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;          // Window and Offscreen: the frame's XRGB8888 texture
  int width_ = 0, height_ = 0;
  std::shared_ptr<int> alive_;            // textures check this before freeing themselves
  std::unique_ptr<GeometryBatch> batch_;
  std::unique_ptr<TextCache> text_;
  struct Overlay {
    int id;
    std::function<void(Draw2D&)> fn;
  };
  std::vector<Overlay> overlays_;
  int nextOverlay_ = 1;
  std::uint64_t framesDrawn_ = 0, framesUnchanged_ = 0;
  std::uint64_t lastSignature_ = 0;
  bool forceRedraw_ = true;
  std::size_t lastDrawCalls_ = 0, lastVertices_ = 0;
  bool warnedNoCamera_ = false;
  struct Item {
    float y;
    std::size_t order;
    class Renderer* renderer;
    Mat4 m;
  };
  std::vector<Item> items_;
};

}  // namespace eng
