// Breaking a text into the lines a box of a given width shows: at its line feeds, and where a
// line runs wider than the box, after a path separator or a space; a run with no such place
// that is wider than the box on its own is broken between two characters. Every character of
// the text is on a line, except the line feeds (and a carriage return before one).
#pragma once

#include <functional>
#include <string>
#include <vector>

// The width of the first `length` characters at `text`, in the units of the box's width.
using TextMeasure = std::function<int(const char* text, int length)>;

std::vector<std::string> WrapText(const std::string& text, int width, const TextMeasure& measure);
