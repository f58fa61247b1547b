#pragma once
// Features of one audio frame: the magnitude spectrum of its Hann-windowed real FFT (kissfft), 13
// mel-band energies and the root mean square.
//
// The mel bank: 13 triangular filters over 15 edge frequencies spaced evenly on the mel scale
// (mel = 2595 log10(1 + f / 700)) from 0 Hz to half the sampling frequency. Filter b rises from
// edge b to edge b + 1 and falls to edge b + 2; its energy is the sum over FFT bins of the squared
// magnitude times the filter's weight at the bin's centre frequency. At 44100 Hz the edges are
// about 0, 197, 451, 776, 1193, 1727, 2412, 3290, 4418, 5858, 7713, 10083, 13120, 17000 and
// 22050 Hz.
#include <memory>
#include <vector>

enum class WindowType { HanningWindow };

class Gist {
public:
    static constexpr int MelBandCount = 13;

    Gist(int frameSize, int samplingFrequency, WindowType window = WindowType::HanningWindow);
    ~Gist();
    Gist(const Gist&) = delete;
    Gist& operator=(const Gist&) = delete;

    void setAudioFrameSize(int frameSize);
    void setSamplingFrequency(int samplingFrequency);
    int getAudioFrameSize() const { return frameSize; }
    int getSamplingFrequency() const { return samplingFrequency; }

    // Analyses a frame; a frame of another length is cut or zero-padded to the frame size.
    void processAudioFrame(const std::vector<float>& frame);
    void processAudioFrame(const float* frame, int count);

    const std::vector<float>& getMagnitudeSpectrum() const { return magnitudes; }  // frame size / 2 values
    const std::vector<float>& getMelFrequencySpectrum() const { return mel; }     // 13 values
    float rootMeanSquare() const { return rms; }

    // The lower edge, centre and upper edge in Hz of mel band b at the current sampling frequency.
    static double melEdgeHz(int edge, int samplingFrequency);

private:
    void configure();

    int frameSize;
    int samplingFrequency;
    struct Fft;
    std::unique_ptr<Fft> fft;
    std::vector<float> window;
    std::vector<float> windowed;
    std::vector<float> magnitudes;
    std::vector<std::vector<float>> melWeights;  // per band, one weight per bin
    std::vector<float> mel;
    float rms = 0.0f;
};
