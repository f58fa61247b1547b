#pragma once
// The image clipboard: puts a PNG image on the X11 CLIPBOARD selection and serves it to every
// program that pastes (as image/png, with the TARGETS and TIMESTAMP answers; an image larger than
// one request goes out in INCR steps). A connection of its own to the X server and a thread of
// its own serve the requests, so pasting works whatever the main loop does, and an X error caused
// by a reader that went away touches nothing else.
#include <memory>
#include <string>
#include <vector>

namespace ui {

// A PNG file's bytes for RGBA pixels, row 0 at the top (empty when the size is not positive).
std::vector<unsigned char> encodePng(const unsigned char* rgba, int width, int height);

class ImageClipboard {
public:
    static ImageClipboard& shared();

    ImageClipboard();
    ~ImageClipboard();
    ImageClipboard(const ImageClipboard&) = delete;
    ImageClipboard& operator=(const ImageClipboard&) = delete;

    // Puts the PNG on the clipboard in place of whatever was there; it is served until another
    // program takes the clipboard or this object goes. False, with the reason in `error`, when
    // there is no display, the X server refused the selection or did not answer.
    bool setPng(std::vector<unsigned char> png, std::string* error = nullptr);
    // The same for RGBA pixels, row 0 at the top, encoded as PNG.
    bool setImage(const unsigned char* rgba, int width, int height, std::string* error = nullptr);
    // True while the clipboard holds our image (no other program took it since).
    bool ownsClipboard() const;

private:
    struct Owner;
    std::unique_ptr<Owner> owner_;
};

}  // namespace ui
