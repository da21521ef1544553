// The stages of the game vision at 1080p, each on one canvas: the letterbox of a captured window,
// the JPEG of an upload, the recognition of its frame, and a clip frame's conversion and encoding.
// Each runs once a second (the letterbox) or once every two seconds (the rest) while a game runs,
// so its time over that period is its share of one core.

#include "BenchSupport.h"
#include "ui/codec/JpegUtils.h"
#include "vision/capture/CapturedFrame.h"
#include "vision/capture/Letterbox.h"
#include "vision/encode/H264ScreenEncoder.h"
#include "vision/recognise/GrsdkRecognizer.h"

#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <vector>

namespace {

constexpr int kWindowWidth = 2560;
constexpr int kWindowHeight = 1440;

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The recognition library's synthetic frame filling the canvas, as a 1080p game shows it.
const wgc::CapturedFrame& canvas()
{
    static const wgc::CapturedFrame frame = [] {
        QByteArray pixels = read(QStringLiteral(SIGHTKIT_MODELS) + "/frame.bgra");
        wgc::CapturedFrame made;
        const cv::Mat small(720, 1280, CV_8UC4, pixels.data());
        cv::Mat full;
        cv::resize(small, full, cv::Size(wgc::kCanvasWidth, wgc::kCanvasHeight));
        wgc::letterboxInto(made, full.data, full.cols, full.rows, int(full.step));
        made.wallTimeMs = 1;
        return made;
    }();
    return frame;
}

/// Times the loop that follows, and shows what one run every `periodSeconds` costs of a core.
class Share {
public:
    Share(benchmark::State& state, double periodSeconds)
        : m_state(state)
        , m_period(periodSeconds)
        , m_start(std::chrono::steady_clock::now())
    {
    }
    ~Share()
    {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        if (m_state.iterations() > 0)
            m_state.counters["core_share_%"] =
                100.0 * seconds / double(m_state.iterations()) / m_period;
    }

private:
    benchmark::State& m_state;
    const double m_period;
    const std::chrono::steady_clock::time_point m_start;
};

void BM_LetterboxOfA1440pWindow(benchmark::State& state)
{
    const std::vector<std::uint8_t> window(size_t(kWindowWidth) * kWindowHeight * 4, 90);
    wgc::CapturedFrame frame;
    const Share share(state, 1.0);
    for (auto _ : state)
        wgc::letterboxInto(frame, window.data(), kWindowWidth, kWindowHeight, kWindowWidth * 4);
}
BENCHMARK(BM_LetterboxOfA1440pWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegOfTheCanvas(benchmark::State& state)
{
    canvas();
    const Share share(state, 2.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            JpegUtils::encodeBgra(canvas().bgra.data(), canvas().width, canvas().height));
}
BENCHMARK(BM_JpegOfTheCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecognitionOfTheCanvas(benchmark::State& state)
{
    const QString bundles = QStringLiteral(SIGHTKIT_MODEL_BUNDLES);
    lumiaro::vision::GrsdkRecognizer recognizer;
    if (!recognizer.prepare(3, bundles + "/common.gcm", bundles + "/cs2.gcm",
                            QString::fromLatin1(read(bundles + "/key.txt").trimmed()), "2.0")) {
        state.SkipWithError("the recognition bundles did not load");
        return;
    }
    QByteArray result;
    canvas();
    const Share share(state, 2.0);
    for (auto _ : state)
        recognizer.recognize(canvas().bgra.data(), canvas().bgra.size(), canvas().width,
                             canvas().height, result);
}
BENCHMARK(BM_RecognitionOfTheCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClipFrameAt720p(benchmark::State& state)
{
    lumiaro::video::H264ScreenEncoder encoder;
    encoder.init({});
    std::int64_t index = 0;
    for (auto _ : state) {
        lumiaro::video::PendingVideoFrame entry;
        encoder.encodeFrame(canvas(), entry, index++);
    }
}
BENCHMARK(BM_ClipFrameAt720p)->Unit(benchmark::kMillisecond)->UseRealTime();

}

int main(int argc, char** argv)
{
    bench::usePrivateFolders();
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
