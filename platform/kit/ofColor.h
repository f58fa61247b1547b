/*
 * Stores colours as red, green, blue and alpha and works out hue, saturation and brightness on
 * demand. The constructors and setters pass their values through clampChannel, which limits
 * integer channels but lets float channels go outside 0..1. Changing one HSB part reads all three
 * with getHsb, replaces one and rebuilds the channels with setHsb. Since HSB is not kept, a colour
 * that turns grey or black loses its hue.
 */
#pragma once
// Colours of the kit: ofColor (8-bit channels, 0..255) and ofFloatColor (float channels, 0..1).
// Converting between the two scales the channels; the HSB form uses the channel range for hue,
// saturation and brightness (0..255 for ofColor, 0..1 for ofFloatColor); the hue angle is in degrees.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

template <typename T>
class ofColor_ {
public:
    T r = limit(), g = limit(), b = limit(), a = limit();

    // The full value of a channel: 255 for 8-bit colours, 1 for float colours.
    static constexpr float limit() {
        if constexpr (std::is_floating_point_v<T>) {
            return 1.f;
        } else {
            return static_cast<float>(std::numeric_limits<T>::max());
        }
    }

    constexpr ofColor_() = default;
    constexpr ofColor_(float red, float green, float blue, float alpha = limit())
        : r(clampChannel(red)), g(clampChannel(green)), b(clampChannel(blue)), a(clampChannel(alpha)) {}
    // Explicit, so that a bare number does not silently become a grey.
    constexpr explicit ofColor_(float gray, float alpha = limit())
        : ofColor_(gray, gray, gray, alpha) {}
    // Scales by the ratio of the two limits: a float 0.5 becomes 0.5 * 255 = 127.5, stored as 127,
    // and a float 1.5 is clamped to 255. Plain copies of the same type do not come through here.
    template <typename U>
    constexpr ofColor_(const ofColor_<U>& other)  // NOLINT: implicit like the kit's converting constructor
        : ofColor_(other.r * (limit() / ofColor_<U>::limit()), other.g * (limit() / ofColor_<U>::limit()),
                   other.b * (limit() / ofColor_<U>::limit()), other.a * (limit() / ofColor_<U>::limit())) {}

    void set(float red, float green, float blue, float alpha = limit()) { *this = ofColor_(red, green, blue, alpha); }
    void set(float gray, float alpha = limit()) { *this = ofColor_(gray, alpha); }

    // Hue, saturation and brightness on the channel scale (0..limit()), alpha unchanged when omitted.
    float getHue() const;
    float getSaturation() const;
    float getBrightness() const;
    float getHueAngle() const { return getHue() / limit() * 360.f; }
    void getHsb(float& hue, float& saturation, float& brightness) const;
    ofColor_& setHsb(float hue, float saturation, float brightness, float alpha);
    ofColor_& setHsb(float hue, float saturation, float brightness) { return setHsb(hue, saturation, brightness, a); }
    ofColor_& setHue(float hue);
    ofColor_& setHueAngle(float angle) { return setHue(angle / 360.f * limit()); }
    ofColor_& setSaturation(float saturation);
    ofColor_& setBrightness(float brightness);

    static ofColor_ fromHsb(float hue, float saturation, float brightness, float alpha = limit()) {
        ofColor_ c;
        c.setHsb(hue, saturation, brightness, alpha);
        return c;
    }

    bool operator==(const ofColor_& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ofColor_& o) const { return !(*this == o); }

    static const ofColor_ white, black, red, green, blue;

private:
    static constexpr T clampChannel(float v) {
        if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(v);
        } else {
            // 8-bit channels take a float clamped to 0..255 and truncated, as the kit always did.
            return static_cast<T>(v < 0.f ? 0.f : (v > limit() ? limit() : v));
        }
    }
};

using ofColor = ofColor_<unsigned char>;
using ofFloatColor = ofColor_<float>;

// As static members of a template these may be defined in a header included many times. The
// constexpr constructor sets them before dynamic initialisers run, so other globals can use them.
template <typename T>
const ofColor_<T> ofColor_<T>::white(limit(), limit(), limit());
template <typename T>
const ofColor_<T> ofColor_<T>::black(0.f, 0.f, 0.f);
template <typename T>
const ofColor_<T> ofColor_<T>::red(limit(), 0.f, 0.f);
template <typename T>
const ofColor_<T> ofColor_<T>::green(0.f, limit(), 0.f);
template <typename T>
const ofColor_<T> ofColor_<T>::blue(0.f, 0.f, limit());

template <typename T>
void ofColor_<T>::getHsb(float& hue, float& saturation, float& brightness) const {
    const float rr = r, gg = g, bb = b;
    const float maxV = std::max({rr, gg, bb});
    const float minV = std::min({rr, gg, bb});
    brightness = maxV;
    // Also keeps the divisions below from meeting a zero delta or maximum.
    if (maxV <= 0.f || maxV == minV) {  // black or a grey: no hue, no saturation
        hue = 0.f;
        saturation = 0.f;
        return;
    }
    const float delta = maxV - minV;
    saturation = delta / maxV * limit();
    float h;  // in sixths of the circle, 0..6
    // The largest channel picks the third of the circle and the other two the offset in it: (255,
    // 128, 0) gives h = 128 / 255 = 0.502 and hue 21.3. On a tie both formulas agree: yellow gives
    // 1 either way.
    if (rr == maxV) {
        h = (gg - bb) / delta;
    } else if (gg == maxV) {
        h = 2.f + (bb - rr) / delta;
    } else {
        h = 4.f + (rr - gg) / delta;
    }
    // Red with more blue than green comes out negative: (255, 0, 128) gives -0.502, which wraps to
    // 5.498.
    if (h < 0.f) h += 6.f;
    hue = h / 6.f * limit();
}

template <typename T>
float ofColor_<T>::getHue() const {
    float h, s, v;
    getHsb(h, s, v);
    return h;
}

template <typename T>
float ofColor_<T>::getSaturation() const {
    float h, s, v;
    getHsb(h, s, v);
    return s;
}

template <typename T>
float ofColor_<T>::getBrightness() const {
    return std::max({static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)});
}

// Saturation and brightness are clamped, for float colours too, while hue wraps round the circle.
template <typename T>
ofColor_<T>& ofColor_<T>::setHsb(float hue, float saturation, float brightness, float alpha) {
    saturation = std::clamp(saturation, 0.f, limit());
    brightness = std::clamp(brightness, 0.f, limit());
    a = clampChannel(alpha);
    if (saturation <= 0.f) {
        r = g = b = clampChannel(brightness);
        return *this;
    }
    // fmod keeps the sign of the hue: for ofColor, -85 gives -2 sixths and becomes 4, which is
    // blue, while 255 wraps to 0, red.
    float h = std::fmod(hue, limit()) / limit() * 6.f;  // sixths of the circle
    if (h < 0.f) h += 6.f;
    // A tiny negative h plus 6 can round to exactly 6, which would index past the table.
    const int sector = std::min(5, static_cast<int>(std::floor(h)));
    const float f = h - sector;
    const float s = saturation / limit();
    const float p = brightness * (1.f - s);
    const float q = brightness * (1.f - s * f);
    const float t = brightness * (1.f - s * (1.f - f));
    // p is the lowest channel, q falls and t rises across a sector. Hue 63.75, saturation 255 and
    // brightness 200 give h = 1.5, so sector 1, f = 0.5, p = 0, q = 100 and the colour (100, 200,
    // 0).
    const float table[6][3] = {{brightness, t, p}, {q, brightness, p}, {p, brightness, t},
                               {p, q, brightness}, {t, p, brightness}, {brightness, p, q}};
    r = clampChannel(table[sector][0]);
    g = clampChannel(table[sector][1]);
    b = clampChannel(table[sector][2]);
    return *this;
}

// Leaves a grey as it is, since its saturation is 0.
template <typename T>
ofColor_<T>& ofColor_<T>::setHue(float hue) {
    float h, s, v;
    getHsb(h, s, v);
    return setHsb(hue, s, v, a);
}

// A grey has hue 0, so raising its saturation turns it red: grey 128 at saturation 255 becomes
// (128, 0, 0).
template <typename T>
ofColor_<T>& ofColor_<T>::setSaturation(float saturation) {
    float h, s, v;
    getHsb(h, s, v);
    return setHsb(h, saturation, v, a);
}

// Going through black is not reversible: red set to brightness 0 and then 255 comes back white.
template <typename T>
ofColor_<T>& ofColor_<T>::setBrightness(float brightness) {
    float h, s, v;
    getHsb(h, s, v);
    return setHsb(h, s, brightness, a);
}
