#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// Logical-pixel geometry shared by every layer. Values are plain and immutable in use.
namespace brindel {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

struct Offset {
  double x = 0;
  double y = 0;

  friend constexpr Offset operator+(Offset a, Offset b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Offset operator-(Offset a, Offset b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr bool operator==(Offset, Offset) = default;
};

struct Size {
  double width = 0;
  double height = 0;

  friend constexpr bool operator==(Size, Size) = default;
};

struct Rect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;

  static constexpr Rect at(Offset origin, Size size) {
    return {origin.x, origin.y, size.width, size.height};
  }
  constexpr double right() const { return left + width; }
  constexpr double bottom() const { return top + height; }
  constexpr Offset origin() const { return {left, top}; }
  constexpr Offset centre() const { return {left + width / 2, top + height / 2}; }
  constexpr Size size() const { return {width, height}; }
  constexpr bool contains(Offset p) const {
    return p.x >= left && p.x < right() && p.y >= top && p.y < bottom();
  }
  constexpr bool contains(Rect inner) const {
    return inner.left >= left && inner.top >= top && inner.right() <= right() &&
           inner.bottom() <= bottom();
  }
  constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
  constexpr Rect shifted(Offset by) const { return {left + by.x, top + by.y, width, height}; }
  // The part both cover; empty (and somewhere in between) when they do not meet.
  constexpr Rect intersect(Rect other) const {
    const double l = left > other.left ? left : other.left;
    const double t = top > other.top ? top : other.top;
    const double r = right() < other.right() ? right() : other.right();
    const double b = bottom() < other.bottom() ? bottom() : other.bottom();
    return {l, t, r > l ? r - l : 0, b > t ? b - t : 0};
  }
  // Whether the two meet: each begins before the other ends, across and down.
  constexpr bool overlaps(Rect other) const {
    return left < other.right() && other.left < right() && top < other.bottom() &&
           other.top < bottom();
  }
  // The smallest rectangle that covers both; an empty one covers nothing and leaves the other.
  constexpr Rect unite(Rect other) const {
    if (isEmpty()) return other;
    if (other.isEmpty()) return *this;
    const double l = std::min(left, other.left);
    const double t = std::min(top, other.top);
    return {l, t, std::max(right(), other.right()) - l, std::max(bottom(), other.bottom()) - t};
  }
  constexpr Rect inflate(double by) const {
    return {left - by, top - by, width + 2 * by, height + 2 * by};
  }
  // The smallest rectangle of whole pixels that covers this one, so that its edges are painted
  // whole at any scale.
  Rect roundedOut() const {
    const double l = std::floor(left);
    const double t = std::floor(top);
    return {l, t, std::ceil(right()) - l, std::ceil(bottom()) - t};
  }
  friend constexpr bool operator==(Rect, Rect) = default;
};

// Pixel columns [left, right) and rows [top, bottom), as an image's pixels are addressed.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  constexpr bool isEmpty() const { return left >= right || top >= bottom; }
  // The part both cover. When they do not meet it is empty with its edges crossed, not moved
  // together: what is drawn does not change when a caller tests the corners of an empty one.
  constexpr PixelRect intersect(PixelRect other) const {
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
  }
  // Whether the two share a pixel.
  constexpr bool overlaps(PixelRect other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
  // The smallest rectangle that covers both; an empty one covers nothing and leaves the other.
  constexpr PixelRect unite(PixelRect other) const {
    if (isEmpty()) return other;
    if (other.isEmpty()) return *this;
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
  }
  friend constexpr bool operator==(PixelRect, PixelRect) = default;
};

// The device pixels a logical rectangle touches at `devicePixelRatio`, partly covered ones too.
inline PixelRect devicePixels(Rect logical, double devicePixelRatio) {
  return {static_cast<int>(std::floor(logical.left * devicePixelRatio)),
          static_cast<int>(std::floor(logical.top * devicePixelRatio)),
          static_cast<int>(std::ceil(logical.right() * devicePixelRatio)),
          static_cast<int>(std::ceil(logical.bottom() * devicePixelRatio))};
}

// The whole pixels that a circle's disc reaches, with `margin` more around it (a pixel for an
// anti-aliased edge). The circle must lie well within the range of an int.
inline PixelRect circlePixelReach(Offset centre, double radius, double margin = 0) {
  return {static_cast<int>(std::floor(centre.x - radius - margin)),
          static_cast<int>(std::floor(centre.y - radius - margin)),
          static_cast<int>(std::ceil(centre.x + radius + margin)),
          static_cast<int>(std::ceil(centre.y + radius + margin))};
}

// The same reach as a rectangle, in the units the circle is given in.
inline Rect circlePixelBounds(Offset centre, double radius, double margin = 0) {
  const PixelRect reach = circlePixelReach(centre, radius, margin);
  return {double(reach.left), double(reach.top), double(reach.right - reach.left),
          double(reach.bottom - reach.top)};
}

struct EdgeInsets {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  friend constexpr bool operator==(EdgeInsets, EdgeInsets) = default;
  constexpr double horizontal() const { return left + right; }
  constexpr double vertical() const { return top + bottom; }
};

// What a parent allows a child's size to be. Layout passes these down and sizes come back up.
struct Constraints {
  double minWidth = 0;
  double maxWidth = infinity;
  double minHeight = 0;
  double maxHeight = infinity;

  static constexpr Constraints tight(Size s) { return {s.width, s.width, s.height, s.height}; }
  static constexpr Constraints loose(Size s) { return {0, s.width, 0, s.height}; }

  constexpr Constraints loosen() const { return {0, maxWidth, 0, maxHeight}; }
  constexpr Constraints deflate(EdgeInsets e) const {
    auto shrink = [](double v, double by) { return std::max(0.0, v - by); };
    return {shrink(minWidth, e.horizontal()), shrink(maxWidth, e.horizontal()),
            shrink(minHeight, e.vertical()), shrink(maxHeight, e.vertical())};
  }
  constexpr Size constrain(Size s) const {
    return {std::clamp(s.width, minWidth, std::max(minWidth, maxWidth)),
            std::clamp(s.height, minHeight, std::max(minHeight, maxHeight))};
  }
  constexpr Size biggest() const { return constrain({infinity, infinity}); }
  constexpr Size smallest() const { return {minWidth, minHeight}; }
  friend constexpr bool operator==(Constraints, Constraints) = default;
};

}  // namespace brindel
