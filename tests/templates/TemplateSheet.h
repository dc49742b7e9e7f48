// The template library as a user meets it: every template rendered in every state, the
// navigation bars assembled with their caps, each also as it comes out of a GIF export at the
// program's default settings; composed into one contact sheet for review.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace templatesheet {

// Pixels top-down, 0x00RRGGBB, opaque (composited over a page colour).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The four button states of a bar, in the order of their file suffixes.
extern const char* const kBarStates[4];  // off, over, on (Selected), clicked

// One template rendered in one state (from 1) at its page size, or at width x height when given,
// over the page colour. False (and a reason) when it does not load or renders nothing.
bool RenderTemplate(const std::string& path, int state, const char* text, std::uint32_t page, Picture* out,
                    std::string* error, int width = 0, int height = 0);

// A navigation bar of the family (the path of its templates up to "_hnavbar" or "_vnavbar"):
// the caps at both ends, and one button per state with the state's name as its text, each
// button as tall (horizontal) or wide (vertical) as the tallest or widest one, as the program
// lays a bar out.
struct Bar {
    bool vertical = false;
    Picture caps[2];            // empty when the family has none
    Picture buttons[4];         // in kBarStates order
};
bool BarFamilyIsVertical(const std::string& family);
bool RenderBar(const std::string& family, std::uint32_t page, Bar* bar, std::string* error);

// The picture after a GIF export at the program's defaults (16 colours, error diffusion).
Picture ThroughGif(const Picture& picture, std::string* error);

// Every template of the library under root, in folder order: the sheet, and the problems met.
Picture ContactSheet(const std::string& root, std::vector<std::string>* problems);

bool WritePng(const Picture& picture, const std::string& path);

// The families of navigation bars under root (sorted).
std::vector<std::string> BarFamilies(const std::string& root);

}  // namespace templatesheet
