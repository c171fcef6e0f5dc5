#pragma once

// The pictures beside completion entries, by the image index the lists give
// each entry: 0 a plain entry (a property, a keyword value, a library name),
// 1 a boolean attribute, 2 an event attribute, 3 a colour, 4 an address,
// 5 a picture's address, 7 a font, 8 an element with an end tag, 9 an element
// without one, 15 a name the document itself defines. The other indexes up to
// 15 are empty pictures.

namespace editor {
class TEasyImageList;
}

namespace documents {

inline constexpr int kCompletionImageCount = 16;

// The one list of the program, drawn for the screen's scaling when first asked.
editor::TEasyImageList &CompletionImages();

} // namespace documents
