/*
 * Draws the scene's enabled renderers in sorted order, then the overlays, through one shared
 * geometry batch into a window, a hidden window or a memory surface. Install registers the system
 * with the engine and hooks it to the render step; EnsureStarted makes the renderer, text cache
 * and batch, at once or at the first call that needs them. Draw, ReadPixels, SaveScreenshot and
 * CreateTexture pass that gate before they touch the renderer. Window and offscreen targets draw
 * into a texture of the frame's size, which is later presented or read back; the software target
 * draws straight into its surface.
 */
#include "engine/render/render_system.h"

#include <dlfcn.h>

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/geometry.h"
#include "engine/render/png_file.h"
#include "engine/render/renderer.h"

namespace eng {

// RTLD_NODELETE keeps a library mapped even after SDL closes its own handle, so the handles
// returned here are dropped on purpose. Both OpenGL start paths call this before they create a
// renderer.
void KeepGraphicsDriverLoaded() {
#ifndef __EMSCRIPTEN__  // the page draws through the browser's WebGL: no driver library to keep
  for (const char* lib : {"libGL.so.1", "libEGL.so.1", "libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0",
                          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);  // absent elsewhere: fine
#endif
}


void LimitSoftwareRasteriserThreads(int threads) {
#ifndef __EMSCRIPTEN__
  // llvmpipe wakes every one of its workers (one a core by default) for each
  // frame, and a frame of a phone's size is too small to share among many:
  // at 720x1280 on 15 cores, 6 to 8 workers draw the busiest frame about 6%
  // sooner than 15, with a shorter tail, and cost less processor time.
  static std::once_flag once;
  // The first call in the process settles the matter, even one with zero threads; later calls
  // change nothing.
  std::call_once(once, [threads] {
    if (threads <= 0 || std::getenv("LP_NUM_THREADS")) return;
    // hardware_concurrency may return 0 when the count is unknown, and the floor of 1 keeps that
    // from becoming a limit of 0. Asking for 8 gives 8 on 15 cores and 4 on 4 cores.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned n = std::min(static_cast<unsigned>(threads), cores);
    setenv("LP_NUM_THREADS", std::to_string(n).c_str(), 0);
  });
#else
  (void)threads;
#endif
}

const char* ToString(RenderTarget target) {
  switch (target) {
    case RenderTarget::Window: return "window";
    case RenderTarget::Offscreen: return "offscreen";
    case RenderTarget::Software: return "software";
  }
  return "?";
}

std::shared_ptr<RenderSystem> RenderSystem::Install(Engine& engine, RenderOptions options) {
  // A window starts at once, so a failure reaches the caller as a null result.
  if (options.target == RenderTarget::Window) options.startWhenDrawn = false;
  if (options.fonts.regular.empty()) options.fonts = FontFiles::Default(options.assetsDir);
  // Early: before the driver starts, and before the game's own worker
  // threads (the environment is the whole process's).
  if (options.target != RenderTarget::Software) LimitSoftwareRasteriserThreads(options.softwareGlThreads);
  // The options must be final by here, because a deferred start works from what the constructor
  // stored.
  std::shared_ptr<RenderSystem> rs(new RenderSystem(engine, options));
  if (options.startWhenDrawn) {
    // Gives the size before anything is started, with the same clamp the offscreen and software
    // starts apply later: a width of 0 becomes 1, and 10000 becomes 8192.
    rs->width_ = std::clamp(options.width, 1, 8192);
    rs->height_ = std::clamp(options.height, 1, 8192);
    engine.log().Info(std::string("render: ") + ToString(rs->target_) + " target " + std::to_string(rs->width_) +
                      "x" + std::to_string(rs->height_) + ", made when a frame is first drawn");
  } else if (!rs->EnsureStarted()) {
    return nullptr;
  }
  engine.SetContext<RenderSystem>(rs);
  std::weak_ptr<RenderSystem> weak = rs;
  // The hook holds a weak pointer, so it does not keep the system alive and does nothing once the
  // system is gone.
  engine.hooks().render = [weak] {
    if (auto s = weak.lock()) s->OnRenderHook();
  };
  return rs;
}

RenderSystem::RenderSystem(Engine& engine, const RenderOptions& options)
    : engine_(engine),
      log_(engine.log()),
      options_(options),
      target_(options.target),
      alive_(std::make_shared<int>(0)) {}

// Both outcomes stick: a live renderer returns true at once, and a failed start is not tried again
// on every frame. After a failure batch_ stays null, so callers must stop on false.
bool RenderSystem::EnsureStarted() {
  if (renderer_) return true;
  if (startFailed_) return false;
  if (!Start(options_)) {
    startFailed_ = true;
    Teardown();
    // Text still measures (and draws nothing) without a renderer.
    text_ = std::make_unique<TextCache>(nullptr, log_, options_.fonts, options_.textCacheEntries);
    // An immediate start reports failure through Install's null result; a deferred one has no
    // caller waiting for it, so the log has to tell.
    if (options_.startWhenDrawn) log_.Error("render: no way to draw: frames are not drawn");
    return false;
  }
  text_ = std::make_unique<TextCache>(renderer_, log_, options_.fonts, options_.textCacheEntries);
  batch_ = surface_ ? std::make_unique<GeometryBatch>(renderer_, surface_) : std::make_unique<GeometryBatch>(renderer_);
  log_.Info(std::string("render: ") + ToString(target_) + " target " + std::to_string(width_) + "x" +
            std::to_string(height_) + " with the " + rendererName() + " renderer");
  return true;
}

RenderSystem::~RenderSystem() { Teardown(); }

// Users of the renderer go first, then the renderer, then the surface or window it draws to. Each
// pointer is cleared, so this can run after a failed start and again in the destructor.
void RenderSystem::Teardown() {
  text_.reset();
  batch_.reset();
  // SDL_DestroyRenderer frees the renderer's textures too, so the token that CreateTexture hands
  // out must expire before that call.
  alive_.reset();
  if (frame_) SDL_DestroyTexture(frame_);
  frame_ = nullptr;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (surface_) SDL_FreeSurface(surface_);
  surface_ = nullptr;
  // A window passed in by the caller is forgotten here but not destroyed.
  if (window_ && ownsWindow_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  ownsWindow_ = false;
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoStarted_ = false;
}

std::string RenderSystem::rendererName() const {
  SDL_RendererInfo info;
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && info.name) return info.name;
  return "no";
}

bool RenderSystem::Start(const RenderOptions& options) {
  // Fewer, larger GPU submissions; SDL leaves this off when a driver is forced.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  switch (options.target) {
    case RenderTarget::Window:
      return StartWindow(options);
    case RenderTarget::Software:
      return StartSoftware(options);
    case RenderTarget::Offscreen:
      if (StartOffscreen(options)) return true;
      // The offscreen attempt may have got as far as a window or a renderer, which must go before
      // the software start sets its own. Teardown also drops the alive token, so a new one is made
      // for textures created later.
      Teardown();
      alive_ = std::make_shared<int>(0);
      if (!options.fallbackToSoftware) return false;
      log_.Warn("render: falling back to the software renderer");
      // options_ still says Offscreen after this; target_ is what the drawing code and the log go
      // by.
      target_ = RenderTarget::Software;
      return StartSoftware(options);
  }
  return false;
}

bool RenderSystem::StartOffscreen(const RenderOptions& options) {
  width_ = std::clamp(options.width, 1, 8192);
  height_ = std::clamp(options.height, 1, 8192);
  KeepGraphicsDriverLoaded();
  // SDL picks its video driver when video starts, so the hint matters only if video is not yet
  // running. The override priority beats an environment variable, and the reset below keeps the
  // choice from leaking into later starts.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (rc != 0) {
    log_.Warn(std::string("render: no offscreen video: ") + SDL_GetError());
    return false;
  }
  // Set before the steps that can still fail, so Teardown pairs this start with one
  // SDL_QuitSubSystem.
  videoStarted_ = true;
  window_ = SDL_CreateWindow("ringfall", 0, 0, width_, height_, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
  if (!window_) {
    log_.Warn(std::string("render: no offscreen window: ") + SDL_GetError());
    return false;
  }
  ownsWindow_ = true;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) {
    log_.Warn(std::string("render: no offscreen renderer: ") + SDL_GetError());
    return false;
  }
  return EnsureTargetTexture();
}

bool RenderSystem::StartSoftware(const RenderOptions& options) {
  width_ = std::clamp(options.width, 1, 8192);
  height_ = std::clamp(options.height, 1, 8192);
  // frame_ stays null on this path, and that is how the drawing and reading code knows to use the
  // surface directly.
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_XRGB8888);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    log_.Error(std::string("render: no software renderer: ") + SDL_GetError());
    return false;
  }
  return true;
}

bool RenderSystem::StartWindow(const RenderOptions& options) {
  window_ = options.window;
  if (!window_) {
    log_.Error("render: a window target needs a window");
    return false;
  }
  KeepGraphicsDriverLoaded();
  Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
  if (options.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
  renderer_ = SDL_CreateRenderer(window_, -1, flags);
  // The second try asks for no features, so SDL may pick any renderer it has, and vsync is no
  // longer requested.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    log_.Error(std::string("render: no renderer for the window: ") + SDL_GetError());
    return false;
  }
  // The output size is in pixels, which can differ from the window's own size on high-density
  // displays.
  SDL_GetRendererOutputSize(renderer_, &width_, &height_);
  return EnsureTargetTexture();
}

// Keeps the texture while its size matches and replaces it after a resize. On failure frame_ ends
// up null, not dangling.
bool RenderSystem::EnsureTargetTexture() {
  if (frame_) {
    int w = 0, h = 0;
    SDL_QueryTexture(frame_, nullptr, nullptr, &w, &h);
    if (w == width_ && h == height_) return true;
    SDL_DestroyTexture(frame_);
  }
  frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_TARGET, std::max(width_, 1),
                             std::max(height_, 1));
  if (!frame_) {
    log_.Warn(std::string("render: no frame texture: ") + SDL_GetError());
    return false;
  }
  // The copy to the window must replace what is there, not blend with it.
  SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
  return true;
}

void RenderSystem::OnRenderHook() {
  if (target_ == RenderTarget::Window || drawRequested) Draw();
}

int RenderSystem::AddOverlay(std::function<void(Draw2D&)> overlay) {
  int id = nextOverlay_++;
  overlays_.push_back({id, std::move(overlay)});
  return id;
}

void RenderSystem::RemoveOverlay(int id) {
  std::erase_if(overlays_, [id](const Overlay& o) { return o.id == id; });
}

void RenderSystem::DrawWorld() {
  Camera* cam = Camera::main(engine_);
  if (!cam) {
    if (!warnedNoCamera_) log_.Warn("render: no active camera; only overlays are drawn");
    warnedNoCamera_ = true;
    return;
  }
  warnedNoCamera_ = false;
  CameraView view = cam->View(static_cast<float>(width_), static_cast<float>(height_));
  // The list is refilled on each pass; its renderer pointers are meant for that pass alone.
  items_.clear();
  std::size_t order = 0;
  for (Renderer* r : engine_.FindComponents<Renderer>()) {
    if (!r->enabled()) continue;
    Mat4 m = r->transform().localToWorld();
    items_.push_back({m.m[13], order++, r, m});
  }
  // Lower keys are drawn first, so higher ones land on top. std::sort is not stable, so ties fall
  // back to the order found: keys 2, 0, 2 are drawn as second, first, third.
  std::sort(items_.begin(), items_.end(),
            [](const Item& a, const Item& b) { return a.y != b.y ? a.y < b.y : a.order < b.order; });
  RenderFrame frame{*batch_, view};
  // The overlays go on in the same queue: a background the world opens with
  // can still become the frame's clear.
  for (auto& it : items_) it.renderer->Render(frame, it.m);
}

// With unchanged frames skipped, a changed frame runs this twice, once for the signature and once
// to draw, so renderers and overlays should submit the same things both times.
void RenderSystem::DrawAll() {
  DrawWorld();
  Draw2D d(renderer_, *batch_, *text_, width_, height_);
  // A copy: an overlay may add or remove overlays.
  std::vector<Overlay> list = overlays_;
  // An overlay removed during this loop is still called in this pass, and one added waits for the
  // next.
  for (auto& o : list) o.fn(d);
  batch_->Flush();
}

std::uint64_t RenderSystem::FrameSignature() {
  batch_->BeginSignature();
  // Colour and size are signed by hand because a resize or a new background must count as a change
  // even when the world submits the same shapes.
  batch_->Sign(ToSdlColor(clearColor));
  batch_->Sign(width_);
  batch_->Sign(height_);
  DrawAll();
  return batch_->EndSignature();
}

void RenderSystem::Draw() {
  // Cleared before drawing, so a request made while this frame is drawn survives to the next hook.
  drawRequested = false;
  if (!EnsureStarted()) return;
  if (target_ == RenderTarget::Window) {
    int w = width_, h = height_;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // A window that reports no area keeps its last size.
    if (w > 0 && h > 0) {
      width_ = w;
      height_ = h;
    }
    if (!EnsureTargetTexture()) return;
  }
  if (target_ == RenderTarget::Window && options_.skipUnchangedFrames) {
    const std::uint64_t signature = FrameSignature();
    // The count check makes sure a first frame is drawn even if its signature equals the initial
    // value. A skipped frame presents nothing, so the window goes on showing the last one.
    if (signature == lastSignature_ && !forceRedraw_ && framesDrawn_ > 0) {
      ++framesUnchanged_;
      return;
    }
    lastSignature_ = signature;
    forceRedraw_ = false;
  }
  // Needed on every frame, since presenting a window frame switches the target back to the window.
  if (frame_) SDL_SetRenderTarget(renderer_, frame_);
  SDL_RenderSetClipRect(renderer_, nullptr);
  batch_->BeginFrame(ToSdlColor(clearColor), width_, height_);
  batch_->ResetStats();
  DrawAll();
  SDL_RenderSetClipRect(renderer_, nullptr);
  lastDrawCalls_ = batch_->drawCalls();
  lastVertices_ = batch_->vertices();
  ++framesDrawn_;

  if (target_ == RenderTarget::Window) {
    // The target must leave frame_ before frame_ can be copied to the window.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  } else {
    // Batching leaves commands queued, and with no present here they must be pushed out
    // explicitly.
    SDL_RenderFlush(renderer_);
  }
}

// Returns width_ * height_ pixels row by row from the top, or an empty vector on failure. The last
// frame is read as it stands; one is drawn first only if none has been yet.
std::vector<std::uint32_t> RenderSystem::ReadPixels() {
  std::vector<std::uint32_t> px;
  if (!EnsureStarted()) return px;
  if (framesDrawn_ == 0) Draw();
  px.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  if (frame_) SDL_SetRenderTarget(renderer_, frame_);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_XRGB8888, px.data(), width_ * 4) != 0) {
    log_.Error(std::string("render: cannot read the frame back: ") + SDL_GetError());
    px.clear();
    return px;
  }
  // The unused byte is whatever the driver left there.
  for (auto& p : px) p |= 0xFF000000u;
  return px;
}

bool RenderSystem::SaveScreenshot(const std::string& path) {
  if (!EnsureStarted()) {
    log_.Error("render: no frame to save as " + path);
    return false;
  }
  if (framesDrawn_ == 0) Draw();
  // The frame's pixels as they are kept, packed to RGB by the PNG writer's
  // threads band by band: the software target's own surface, or a plain copy
  // (not a conversion) read back from the driver.
  const std::uint32_t* pixels = nullptr;
  int pitch = width_;
  std::vector<std::uint32_t> copy;
  // The surface is read in place only when it needs no lock, has the writer's pixel format and has
  // rows of whole pixels.
  if (surface_ && !SDL_MUSTLOCK(surface_) && surface_->format->format == SDL_PIXELFORMAT_XRGB8888 &&
      surface_->pitch % 4 == 0) {
    // Queued drawing must reach the surface before its memory is read.
    SDL_RenderFlush(renderer_);
    pixels = static_cast<const std::uint32_t*>(surface_->pixels);
    // SDL counts the pitch in bytes, the writer in pixels: 2880 bytes become 720.
    pitch = surface_->pitch / 4;
  } else {
    copy.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    if (frame_) SDL_SetRenderTarget(renderer_, frame_);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_XRGB8888, copy.data(), width_ * 4) != 0) {
      log_.Error("render: cannot read the frame for " + path + ": " + SDL_GetError());
      return false;
    }
    pixels = copy.data();
  }
  std::string error;
  if (!WriteXrgbPng(path, width_, height_, pixels, pitch, error)) {
    log_.Error("render: cannot save screenshot " + path + ": " + error);
    return false;
  }
  return true;
}

// Starts a deferred renderer if need be. The texture gets a weak token, so it can tell when the
// renderer is gone without keeping anything alive.
std::shared_ptr<Texture> RenderSystem::CreateTexture(SDL_Surface* surface) {
  if (!surface || !EnsureStarted()) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, surface);
  if (!t) {
    log_.Error(std::string("render: cannot make a texture: ") + SDL_GetError());
    return nullptr;
  }
  return std::make_shared<Texture>(t, std::weak_ptr<void>(std::shared_ptr<void>(alive_)));
}

}  // namespace eng
