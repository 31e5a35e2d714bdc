// SPDX-License-Identifier: Zlib
// mkdemo OUTDIR: writes the demo files demo.pal (a palettestuff file) and
// demo.spr (a little robot walking, 8 frames seen from 8 directions).
// Everything is computed, so the files are the same on every run.
//
// Palette: 0..15 the classic sixteen text colours (7 light grey for the
// viewer's text), 16..31 bright marker colours (25 red, 28 yellow), 32..95
// eight hue ramps of eight shades (32 + 8 k .. 39 + 8 k, dark to light, hue
// k), 96..97 the two darkest shades of a ninth hue, 98..241 a 6 x 6 x 4
// colour cube, 242..255 a grey ramp. The viewer's colour banks move colours
// 32..41 by 8 k, so every bank shows the robot's plates in another hue.
//
// Robot: grey metal limbs and head (plain runs), plates, shoulders and hands
// in the hue ramp 32..39 and the antenna tip in 40 (remapped runs), a visor
// in colour 29. Hot spots: 0 top of the antenna, 1 right hand (infront 1
// while the hand is nearer the viewer than the body's centre, else 0),
// 2 between the feet on the ground (infront 1).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/palette/palette.h"
#include "tools/datagen/palettefile/palette_tables.h"
#include "tools/datagen/spritefile/sprite_encoder.h"

namespace {

constexpr int kFrames = 8;
constexpr int kRotations = 8;
constexpr int kWidth = 48;
constexpr int kHeight = 72;
constexpr int kTeamRamp = 32;   // 8 shades, remapped
constexpr int kAccent = 40;     // remapped
constexpr int kGreyRamp = 242;  // 14 greys, plain
constexpr int kGreyShades = 14;
constexpr int kVisor = 29;

using Rgb = PALETTE_TABLES_RGB;  // 0..63

std::array<Rgb, 256> demo_palette() {
    std::array<Rgb, 256> p{};
    const Rgb text[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                          {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                          {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    const Rgb marks[16] = {{32, 0, 0},  {0, 32, 0},  {0, 0, 32},   {32, 32, 0}, {0, 32, 32}, {32, 0, 32},
                           {40, 24, 8}, {63, 40, 0}, {63, 40, 48}, {63, 8, 8},  {8, 63, 8},  {16, 16, 63},
                           {63, 63, 0}, {0, 63, 63}, {63, 0, 63},  {60, 60, 60}};
    for (int i = 0; i < 16; ++i) p[i] = text[i], p[16 + i] = marks[i];
    // Hue ramps: blue, red, green, yellow, purple, cyan, orange, pink, and white for 96..97.
    const Rgb hues[9] = {{16, 28, 63}, {63, 12, 10}, {14, 58, 14}, {63, 56, 8}, {44, 16, 63},
                         {8, 58, 60},  {63, 34, 4},  {63, 24, 48}, {60, 60, 60}};
    for (int index = 32; index <= 97; ++index) {
        const Rgb h = hues[(index - 32) / 8];
        const int shade = (index - 32) % 8;
        const double t = 0.22 + 0.78 * shade / 7.0;    // darkest 22 %
        const double white = shade == 7 ? 0.25 : 0.0;  // the top shade shines
        auto mix = [&](int c) { return static_cast<int>(std::lround(c * t * (1 - white) + 63 * white)); };
        p[index] = {mix(h.r), mix(h.g), mix(h.b)};
    }
    const int cube_rg[6] = {0, 13, 25, 38, 50, 63};
    const int cube_b[4] = {0, 21, 42, 63};
    int index = 98;
    for (int r : cube_rg)
        for (int g : cube_rg)
            for (int b : cube_b) p[index++] = {r, g, b};
    for (int i = 0; i < kGreyShades; ++i) {
        const int v = static_cast<int>(std::lround(6 + 57.0 * i / (kGreyShades - 1)));
        p[kGreyRamp + i] = {v, v, v};
    }
    return p;
}

// ---------------------------------------------------------------------------
// The robot, ray-cast orthographically. Model space: x right, y up, z towards
// the viewer at rotation 0; the feet stand on y = 0.

struct Vec {
    double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec normalized(Vec a) { return a * (1 / std::sqrt(dot(a, a))); }

// Rotation as three axis columns.
struct Frame {
    Vec ax, ay, az;
    Vec apply(Vec v) const { return ax * v.x + ay * v.y + az * v.z; }
    Vec inverse(Vec v) const { return {dot(ax, v), dot(ay, v), dot(az, v)}; }
};
Frame rotation_x(double a) { return {{1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}}; }
Frame rotation_y(double a) { return {{std::cos(a), 0, -std::sin(a)}, {0, 1, 0}, {std::sin(a), 0, std::cos(a)}}; }
Frame compose(const Frame& outer, const Frame& inner) {
    return {outer.apply(inner.ax), outer.apply(inner.ay), outer.apply(inner.az)};
}

enum class Material { metal, dark_metal, team, accent, visor };

// A box (half extents) or an ellipsoid (radii) placed in view space.
struct Part {
    bool ellipsoid;
    Vec half;
    Vec centre;
    Frame orientation;
    Material material;
};

struct Hit {
    double t;
    Vec normal;
    Material material;
};

// Ray from origin along direction (view space); t is the distance.
bool intersect(const Part& part, Vec origin, Vec direction, Hit* hit) {
    const Vec o = part.orientation.inverse(origin - part.centre);
    const Vec d = part.orientation.inverse(direction);
    if (part.ellipsoid) {
        const Vec os{o.x / part.half.x, o.y / part.half.y, o.z / part.half.z};
        const Vec ds{d.x / part.half.x, d.y / part.half.y, d.z / part.half.z};
        const double a = dot(ds, ds), b = dot(os, ds), c = dot(os, os) - 1;
        const double disc = b * b - a * c;
        if (disc < 0) return false;
        const double t = (-b - std::sqrt(disc)) / a;
        const Vec p = o + d * t;
        const Vec n{p.x / (part.half.x * part.half.x), p.y / (part.half.y * part.half.y),
                    p.z / (part.half.z * part.half.z)};
        *hit = {t, normalized(part.orientation.apply(n)), part.material};
        return true;
    }
    double t_near = -1e30, t_far = 1e30;
    Vec normal{0, 0, 0};
    const double os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, hs[3] = {part.half.x, part.half.y, part.half.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(ds[axis]) < 1e-12) {
            if (std::fabs(os[axis]) > hs[axis]) return false;
            continue;
        }
        double t1 = (-hs[axis] - os[axis]) / ds[axis], t2 = (hs[axis] - os[axis]) / ds[axis];
        double sign = -1;
        if (t1 > t2) std::swap(t1, t2), sign = 1;
        if (t1 > t_near) {
            t_near = t1;
            normal = {0, 0, 0};
            (axis == 0 ? normal.x : axis == 1 ? normal.y : normal.z) = sign;
        }
        t_far = std::min(t_far, t2);
        if (t_near > t_far) return false;
    }
    *hit = {t_near, part.orientation.apply(normal), part.material};
    return true;
}

constexpr double kPi = 3.14159265358979323846;
constexpr double kPitch = 0.45;  // the camera looks down a little

struct Pose {
    std::vector<Part> parts;
    Vec antenna_tip, right_hand, ground;  // model points of the hot spots
};

// The robot in frame f (walking phase), in model space.
Pose robot(int frame) {
    const double phase = 2 * kPi * frame / kFrames;
    const double swing = 0.55 * std::sin(phase);
    const double bob = 1.2 * std::fabs(std::cos(phase));
    Pose pose;
    auto add = [&](bool ellipsoid, Vec half, Vec centre, Frame orientation, Material m) {
        pose.parts.push_back({ellipsoid, half, centre, orientation, m});
    };
    const Frame upright{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Legs swing about the hips; a foot sits at the bottom of each leg.
    for (int side = -1; side <= 1; side += 2) {
        const double angle = side * swing;
        const Frame leg = rotation_x(angle);
        const Vec hip{side * 5.0, 24.0 + bob, 0};
        add(false, {2.6, 10.5, 3.0}, hip + leg.apply({0, -10.5, 0}), leg, Material::metal);
        add(false, {3.2, 1.6, 5.0}, hip + leg.apply({0, -22.4, 1.8}), leg, Material::dark_metal);
        add(true, {3.0, 3.0, 3.0}, hip + leg.apply({0, -11, 0}), leg, Material::dark_metal);  // knee
    }
    const double top = 24 + bob;
    add(false, {10.0, 9.0, 5.5}, {0, top + 9, 0}, upright, Material::team);          // torso
    add(false, {7.0, 2.0, 4.5}, {0, top + 0.5, 0}, upright, Material::dark_metal);   // hips
    add(false, {6.0, 5.0, 5.0}, {0, top + 23, 0}, upright, Material::metal);         // head
    add(false, {4.8, 1.4, 0.8}, {0, top + 24, 5.0}, upright, Material::visor);       // visor
    add(false, {0.7, 3.5, 0.7}, {2.5, top + 31, 0}, upright, Material::dark_metal);  // antenna
    add(true, {1.8, 1.8, 1.8}, {2.5, top + 35, 0}, upright, Material::accent);       // tip
    add(false, {1.6, 1.4, 1.6}, {0, top + 17.5, 0}, upright, Material::dark_metal);  // neck
    for (int side = -1; side <= 1; side += 2) {
        const Frame arm = rotation_x(-side * swing * 0.9);
        const Vec shoulder{side * 12.6, top + 16, 0};
        add(true, {3.6, 3.6, 3.6}, shoulder, upright, Material::team);
        add(false, {2.0, 8.0, 2.2}, shoulder + arm.apply({0, -8.5, 0}), arm, Material::metal);
        add(true, {2.7, 2.7, 2.7}, shoulder + arm.apply({0, -17.5, 0}), arm, Material::team);
        if (side == 1) pose.right_hand = shoulder + arm.apply({0, -17.5, 0});
    }
    pose.antenna_tip = {2.5, top + 36.8, 0};
    pose.ground = {0, 0, 0};
    return pose;
}

// Model space to view space for rotation r: turn about the vertical axis,
// then tilt towards the viewer.
Frame view_of(int rotation) { return compose(rotation_x(kPitch), rotation_y(2 * kPi * rotation / kRotations)); }

// Image position of a model point: the ground centre lands at (24, 63).
void project(const Frame& view, Vec model, double* x, double* y) {
    const Vec v = view.apply(model);
    *x = kWidth / 2.0 + v.x;
    *y = 63.0 - v.y;
}

int colour_of(const Hit& hit) {
    const Vec light = normalized({-0.5, 0.75, 0.65});
    const double lambert = std::max(0.0, dot(hit.normal, light));
    const double shade = std::clamp(0.2 + 0.8 * lambert, 0.0, 1.0);
    switch (hit.material) {
        case Material::team:
            return (kTeamRamp + static_cast<int>(std::lround(shade * 7))) | SPRITE_PIXEL_REMAPPED;
        case Material::accent:
            return kAccent | SPRITE_PIXEL_REMAPPED;
        case Material::visor:
            return kVisor;
        case Material::dark_metal:
            return kGreyRamp + static_cast<int>(std::lround(shade * 6));
        case Material::metal:
            break;
    }
    return kGreyRamp + 3 + static_cast<int>(std::lround(shade * 10));
}

std::vector<int> render(const Pose& pose, const Frame& view) {
    std::vector<Part> parts = pose.parts;
    for (Part& part : parts) {
        part.centre = view.apply(part.centre);
        part.orientation = compose(view, part.orientation);
    }
    std::vector<int> pixels(kWidth * kHeight, SPRITE_PIXEL_TRANSPARENT);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Vec origin{x + 0.5 - kWidth / 2.0, 63.0 - (y + 0.5), 100};
            Hit best{1e30, {0, 0, 1}, Material::metal};
            for (const Part& part : parts) {
                Hit hit;
                if (intersect(part, origin, {0, 0, -1}, &hit) && hit.t < best.t) best = hit;
            }
            if (best.t < 1e29) pixels[y * kWidth + x] = colour_of(best);
        }
    }
    return pixels;
}

uint8_t clamp_byte(double v) { return static_cast<uint8_t>(std::clamp<long>(std::lround(v), 0, 255)); }

SPRITE_FILE_LAYOUT demo_sprite() {
    SPRITE_FILE_LAYOUT layout;
    layout.fsize = kFrames;
    layout.rsize = kRotations;
    layout.xsize = kWidth;
    layout.ysize = kHeight;
    layout.hsize = 3;
    layout.write_hotspots = true;
    layout.hotspots.assign(3 * layout.hsize * kFrames * kRotations, 0);
    for (int f = 0; f < kFrames; ++f) {
        const Pose pose = robot(f);
        for (int r = 0; r < kRotations; ++r) {
            const Frame view = view_of(r);
            layout.images.push_back(SpriteEncoder_EncodeImage(render(pose, view), kWidth, kHeight));
            const Vec points[3] = {pose.antenna_tip, pose.right_hand, pose.ground};
            for (int h = 0; h < layout.hsize; ++h) {
                double x, y;
                project(view, points[h], &x, &y);
                uint8_t* entry = &layout.hotspots[3 * ((h * kFrames + f) * kRotations + r)];
                entry[0] = clamp_byte(x);
                entry[1] = clamp_byte(y);
                entry[2] = h == 1 ? (view.apply(points[h]).z > 0 ? 1 : 0) : 1;
            }
        }
    }
    return layout;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: mkdemo OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    PaletteTables_Fill(demo_palette(), 256);
    const std::string pal = dir + "/demo.pal";
    if (PaletteStuff_Save(pal.c_str()) != 0) {
        std::fprintf(stderr, "mkdemo: cannot write %s\n", pal.c_str());
        return 1;
    }
    const std::string spr = dir + "/demo.spr";
    const std::vector<uint8_t> sprite = SpriteEncoder_BuildFile(demo_sprite());
    if (sprite.empty() || !SpriteEncoder_WriteBytes(spr, sprite)) {
        std::fprintf(stderr, "mkdemo: cannot write %s\n", spr.c_str());
        return 1;
    }
    return 0;
}
