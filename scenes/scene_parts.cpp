/*
 * Small builders that create or dress a scene object, set its starting look or position and return
 * a reference for the caller to finish wiring.
 */
#include "scenes/scene_parts.h"

#include "ui/text_setter.h"

namespace rf::scene {

eng::Image& Panel(eng::GameObject& o, eng::Color color, eng::Image::Shape shape, float radius) {
  auto& img = o.AddComponent<eng::Image>();
  img.color = color;
  img.shape = shape;
  img.cornerRadius = radius;
  return img;
}

eng::Button& MakeButton(eng::Engine& e, const std::string& name, eng::GameObject& parent, eng::Vec2 anchor,
                        eng::Vec2 size, eng::Vec2 pos, const std::string& caption, eng::Color fill, eng::Color ink,
                        float fontSize) {
  eng::GameObject& o = UiNode(e, name, parent, anchor, size, pos);
  // Half the height as radius gives fully round ends: a 300 x 80 button gets 40, and an 88 x 88
  // one becomes a circle.
  Panel(o, fill, eng::Image::Shape::RoundedRectangle, size.y * 0.5f);
  auto& b = o.AddComponent<eng::Button>();
  // An empty caption leaves the button without a label child, so code that takes the first child
  // as the caption must not be given such a button.
  if (!caption.empty()) {
    eng::GameObject& l = FullScreen(e, name + " label", o);
    Label(l, caption, fontSize, ink, true);
  }
  return b;
}

TextSetter& SetterOn(eng::GameObject& o) {
  auto& s = o.AddComponent<TextSetter>();
  // The Text must already be on the object, so call Label first.
  s.text = eng::RefOf(o.GetComponent<eng::Text>());
  return s;
}

eng::GameObject& Shape(eng::Engine& e, const std::string& name, eng::Vec3 pos, eng::Transform* parent) {
  eng::GameObject& o = e.CreateObject(name, parent);
  o.transform().SetLocalPosition(pos);
  return o;
}

}  // namespace rf::scene
