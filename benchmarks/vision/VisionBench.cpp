// The stages of the game vision at 1080p, each on the same few frames of a moving canvas: the
// letterbox of a captured window, the JPEG of an upload, the recognition of its frame, and a clip
// frame's conversion and encoding. Each runs once a second (the letterbox) or once every two
// seconds (the rest) while a game runs. Every stage is timed by the CPU time of the whole process,
// worker threads included, so its time over that period is its share of one core. Where ffmpeg is
// installed, its command line (swscale, and libx264 ultrafast on one thread) does the same work on
// the same frames beside the letterbox, the conversion and the clip frame; libx264 alone is fed
// the clip's converted pictures, beside the encoder alone (the clip frame less its conversion),
// and once more with the baseline profile that the encoder writes. A whole clip, as a speech
// start makes it with an encoder of its own on a thread of its own, is timed beside the clip
// frame, for a second sum.

#include "BenchSupport.h"
#include "PlayShare.h"
#include "ui/codec/JpegUtils.h"
#include "vision/capture/CapturedFrame.h"
#include "vision/capture/Letterbox.h"
#include "vision/encode/H264ScreenEncoder.h"
#include "vision/frames/FrameLibrary.h"
#include "vision/recognise/GrsdkRecognizer.h"

#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QThread>

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kWindowWidth = 2560;
constexpr int kWindowHeight = 1440;
constexpr int kClipWidth = 1280;
constexpr int kClipHeight = 720;
/// The frames of the moving canvas, each a step further along.
constexpr int kFrames = 6;
constexpr int kStepPixels = 24;
using vision_bench::kPlayShareLimit;
/// Each ffmpeg command line is run this many times, and its least CPU time taken.
constexpr int kPeerRuns = 3;

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The recognition library's synthetic frame at the window's size, scrolled `step` times.
std::vector<std::uint8_t> windowFrame(int step)
{
    static const cv::Mat full = [] {
        QByteArray pixels = read(QStringLiteral(SIGHTKIT_MODELS) + "/frame.bgra");
        const cv::Mat small(720, 1280, CV_8UC4, pixels.data());
        cv::Mat scaled;
        cv::resize(small, scaled, cv::Size(kWindowWidth, kWindowHeight));
        return scaled;
    }();
    std::vector<std::uint8_t> frame(std::size_t(kWindowWidth) * kWindowHeight * 4);
    const int shift = (step * kStepPixels) % kWindowWidth;
    const std::size_t row = std::size_t(kWindowWidth) * 4;
    const std::size_t tail = std::size_t(kWindowWidth - shift) * 4;
    for (int y = 0; y < kWindowHeight; ++y) {
        const std::uint8_t* from = full.ptr(y);
        std::uint8_t* to = frame.data() + std::size_t(y) * row;
        std::copy(from + shift * 4, from + row, to);
        std::copy(from, from + shift * 4, to + tail);
    }
    return frame;
}

const std::vector<std::vector<std::uint8_t>>& windows()
{
    static const auto made = [] {
        std::vector<std::vector<std::uint8_t>> frames;
        for (int step = 0; step < kFrames; ++step)
            frames.push_back(windowFrame(step));
        return frames;
    }();
    return made;
}

/// The windows letterboxed into the canvas, as a 1440p game reaches the later stages.
const std::vector<wgc::CapturedFrame>& canvases()
{
    static const auto made = [] {
        std::vector<wgc::CapturedFrame> frames(kFrames);
        for (int i = 0; i < kFrames; ++i) {
            wgc::letterboxInto(frames[std::size_t(i)], windows()[std::size_t(i)].data(),
                               kWindowWidth, kWindowHeight, kWindowWidth * 4);
            frames[std::size_t(i)].wallTimeMs = 1 + i;
        }
        return frames;
    }();
    return made;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

/// CPU seconds that one ffmpeg command line spends on `count` frames of `format` piped to it,
/// start-up included; empty when ffmpeg cannot be run or fails.
std::optional<double> ffmpegCpu(const std::vector<std::string>& filter, int count,
                                const std::vector<const std::vector<std::uint8_t>*>& frames,
                                int width, int height, const std::string& format)
{
    std::vector<std::string> words = {"ffmpeg",
                                      "-nostdin",
                                      "-hide_banner",
                                      "-loglevel",
                                      "error",
                                      "-threads",
                                      "1",
                                      "-filter_threads",
                                      "1",
                                      "-f",
                                      "rawvideo",
                                      "-pix_fmt",
                                      format,
                                      "-s",
                                      std::to_string(width) + "x" + std::to_string(height),
                                      "-i",
                                      "pipe:0"};
    words.insert(words.end(), filter.begin(), filter.end());
    for (const char* tail : {"-f", "null", "-"})
        words.emplace_back(tail);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int pipe[2];
    if (::pipe(pipe) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        dup2(pipe[0], 0);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        close(pipe[0]);
        close(pipe[1]);
        execvp("ffmpeg", argv.data());
        _exit(127);
    }
    close(pipe[0]);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    bool written = true;
    for (int i = 0; i < count && written; ++i) {
        const auto& frame = *frames[std::size_t(i) % frames.size()];
        std::size_t done = 0;
        while (done < frame.size()) {
            const ssize_t wrote = write(pipe[1], frame.data() + done, frame.size() - done);
            if (wrote <= 0) {
                written = false;
                break;
            }
            done += std::size_t(wrote);
        }
    }
    close(pipe[1]);
    std::signal(SIGPIPE, previous);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0
        || !written)
        return std::nullopt;
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// ffmpeg's CPU seconds a frame for `filter`, less its start-up and its reading of the frames
/// (both measured on the same frames passed through untouched): the work itself. The frames are
/// BGRA unless `format` says otherwise.
std::optional<double> ffmpegCpuPerFrame(const std::vector<std::string>& filter,
                                        const std::vector<const std::vector<std::uint8_t>*>& frames,
                                        int width, int height, int few, int many,
                                        const std::string& format = "bgra")
{
    // The start-up's CPU time varies by tens of milliseconds on a busy machine, which would swamp
    // a cheap frame: each run is taken at its least of a few.
    const auto least = [&](const std::vector<std::string>& work, int count) {
        std::optional<double> best;
        for (int run = 0; run < kPeerRuns; ++run) {
            const auto taken = ffmpegCpu(work, count, frames, width, height, format);
            if (!taken)
                return std::optional<double>();
            best = best ? std::min(*best, *taken) : *taken;
        }
        return best;
    };
    const auto perFrame = [&](const std::vector<std::string>& work) -> std::optional<double> {
        const auto small = least(work, few);
        const auto large = least(work, many);
        if (!small || !large)
            return std::nullopt;
        return (*large - *small) / double(many - few);
    };
    const auto work = perFrame(filter);
    const auto reading = perFrame({"-vf", "null"});
    if (!work || !reading)
        return std::nullopt;
    return std::max(*work - *reading, 1e-9);
}

/// Each stage's share of a core, by the stage's name, from its last run.
std::map<std::string, double>& coreShares()
{
    static std::map<std::string, double> shares;
    return shares;
}

/// Each stage's and each peer's CPU milliseconds a frame, by name, from the last run.
std::map<std::string, double>& cpuMs()
{
    static std::map<std::string, double> table;
    return table;
}

/// Times each iteration by the CPU time of the process, and shows what one run every
/// `periodSeconds` costs of a core.
class ProcessCpu {
public:
    ProcessCpu(benchmark::State& state, double periodSeconds)
        : m_state(state)
        , m_period(periodSeconds)
    {
    }
    ~ProcessCpu()
    {
        if (m_state.iterations() > 0) {
            const double each = m_total / double(m_state.iterations());
            m_state.counters["cpu_ms"] = 1000.0 * each;
            m_state.counters["core_share_%"] = 100.0 * each / m_period;
            coreShares()[m_state.name()] = 100.0 * each / m_period;
            cpuMs()[m_state.name()] = 1000.0 * each;
        }
    }
    void begin() { m_start = processCpuSeconds(); }
    void end()
    {
        const double taken = processCpuSeconds() - m_start;
        m_total += taken;
        m_state.SetIterationTime(taken);
    }

private:
    benchmark::State& m_state;
    const double m_period;
    double m_start = 0;
    double m_total = 0;
};

/// Whether an ffmpeg row had no figure because ffmpeg could not be run.
bool g_peerFailed = false;

/// The ffmpeg row beside a stage: its CPU a frame as the iteration's time.
void runPeer(benchmark::State& state, const std::optional<double>& perFrame)
{
    if (!perFrame) {
        g_peerFailed = true;
        state.SkipWithError("ffmpeg could not be run");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(*perFrame);
    state.counters["cpu_ms"] = 1000.0 * *perFrame;
    cpuMs()[state.name()] = 1000.0 * *perFrame;
}

std::vector<const std::vector<std::uint8_t>*> windowBytes()
{
    std::vector<const std::vector<std::uint8_t>*> frames;
    for (const auto& frame : windows())
        frames.push_back(&frame);
    return frames;
}

std::vector<const std::vector<std::uint8_t>*> canvasBytes()
{
    std::vector<const std::vector<std::uint8_t>*> frames;
    for (const auto& frame : canvases())
        frames.push_back(&frame.bgra);
    return frames;
}

void BM_LetterboxOfA1440pWindow(benchmark::State& state)
{
    windows();
    wgc::CapturedFrame frame;
    ProcessCpu cpu(state, 1.0);
    std::size_t index = 0;
    for (auto _ : state) {
        const auto& window = windows()[index++ % kFrames];
        cpu.begin();
        wgc::letterboxInto(frame, window.data(), kWindowWidth, kWindowHeight, kWindowWidth * 4);
        cpu.end();
    }
}
BENCHMARK(BM_LetterboxOfA1440pWindow)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FfmpegLetterboxOfA1440pWindow(benchmark::State& state)
{
    static const auto perFrame =
        ffmpegCpuPerFrame({"-vf", "scale=" + std::to_string(wgc::kCanvasWidth) + ":"
                                      + std::to_string(wgc::kCanvasHeight) + ":flags=area"},
                          windowBytes(), kWindowWidth, kWindowHeight, 4, 40);
    runPeer(state, perFrame);
}
BENCHMARK(BM_FfmpegLetterboxOfA1440pWindow)->Unit(benchmark::kMillisecond)->UseManualTime();

/// The clip encoder's conversion of the canvas: I420 with each plane scaled down to the clip's,
/// a few rows at a time.
bool convertToClip(const lumiaro::vision::FrameLibrary& library, const wgc::CapturedFrame& frame,
                   std::vector<std::uint8_t>& clip)
{
    return library.bgraToI420Scaled(frame.bgra.data(), frame.width, frame.height,
                                    std::size_t(frame.width) * 4, clip.data(), kClipWidth,
                                    kClipHeight, VISION_FRAMES_AREA, nullptr, 0)
           == VISION_FRAMES_OK;
}

void BM_ConversionOfTheCanvasTo720p(benchmark::State& state)
{
    canvases();
    const lumiaro::vision::FrameLibrary* library = lumiaro::vision::FrameLibrary::get();
    if (!library) {
        state.SkipWithError("the frame library did not load");
        return;
    }
    std::vector<std::uint8_t> clip(std::size_t(kClipWidth) * kClipHeight * 3 / 2);
    ProcessCpu cpu(state, 2.0);
    std::size_t index = 0;
    for (auto _ : state) {
        const auto& frame = canvases()[index++ % kFrames];
        cpu.begin();
        const bool converted = convertToClip(*library, frame, clip);
        cpu.end();
        if (!converted) {
            state.SkipWithError("the conversion failed");
            return;
        }
    }
}
BENCHMARK(BM_ConversionOfTheCanvasTo720p)->Unit(benchmark::kMillisecond)->UseManualTime();

std::string clipScale()
{
    return "scale=" + std::to_string(kClipWidth) + ":" + std::to_string(kClipHeight)
           + ":flags=area,format=yuv420p";
}

void BM_FfmpegConversionOfTheCanvasTo720p(benchmark::State& state)
{
    static const auto perFrame = ffmpegCpuPerFrame({"-vf", clipScale()}, canvasBytes(),
                                                   wgc::kCanvasWidth, wgc::kCanvasHeight, 4, 60);
    runPeer(state, perFrame);
}
BENCHMARK(BM_FfmpegConversionOfTheCanvasTo720p)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_JpegOfTheCanvas(benchmark::State& state)
{
    canvases();
    ProcessCpu cpu(state, 2.0);
    std::size_t index = 0;
    for (auto _ : state) {
        const auto& frame = canvases()[index++ % kFrames];
        cpu.begin();
        benchmark::DoNotOptimize(
            JpegUtils::encodeBgra(frame.bgra.data(), frame.width, frame.height));
        cpu.end();
    }
}
BENCHMARK(BM_JpegOfTheCanvas)->Unit(benchmark::kMillisecond)->UseManualTime();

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
    canvases();
    ProcessCpu cpu(state, 2.0);
    std::size_t index = 0;
    for (auto _ : state) {
        const auto& frame = canvases()[index++ % kFrames];
        cpu.begin();
        recognizer.recognize(frame.bgra.data(), frame.bgra.size(), frame.width, frame.height,
                             result);
        cpu.end();
    }
}
BENCHMARK(BM_RecognitionOfTheCanvas)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ClipFrameAt720p(benchmark::State& state)
{
    canvases();
    lumiaro::video::H264ScreenEncoder encoder;
    if (!encoder.init({})) {
        state.SkipWithError("the encoder did not start");
        return;
    }
    ProcessCpu cpu(state, 2.0);
    std::int64_t index = 0;
    for (auto _ : state) {
        const auto& frame = canvases()[std::size_t(index) % kFrames];
        lumiaro::video::PendingVideoFrame entry;
        cpu.begin();
        encoder.encodeFrame(frame, entry, index++);
        cpu.end();
    }
}
BENCHMARK(BM_ClipFrameAt720p)->Unit(benchmark::kMillisecond)->UseManualTime();

/// A speech start's clip as it is made: a new encoder for the clip, its three frames (the first
/// an IDR frame) and the JPEG of the newest, then the encoder closed. Counted at one every 6 s.
/// Each clip is made on a video thread of its own, as the program makes it, where the memory a
/// clip hands back is that thread's, not the main thread's.
void BM_WholeClipOfThreeFramesAt720p(benchmark::State& state)
{
    constexpr int kClipFrames = 3;
    canvases();
    QThread video;
    video.setObjectName(QStringLiteral("VideoEncodeThread"));
    QObject worker;
    worker.moveToThread(&video);
    video.start();
    ProcessCpu cpu(state, 6.0);
    std::size_t first = 0;
    bool started = true;
    // The pages the clip's thread takes fresh from the system, which it clears and then fills.
    long faults = 0;
    const auto threadFaults = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    };
    const auto makeClip = [&] {
        const long faultsBefore = threadFaults();
        const auto counted = qScopeGuard([&] { faults += threadFaults() - faultsBefore; });
        lumiaro::video::H264ScreenEncoder encoder;
        if (!encoder.init({})) {
            started = false;
            return;
        }
        for (int index = 0; index < kClipFrames; ++index) {
            const auto& frame = canvases()[(first + std::size_t(index)) % kFrames];
            lumiaro::video::PendingVideoFrame entry;
            encoder.encodeFrame(frame, entry, index);
            if (index + 1 == kClipFrames)
                benchmark::DoNotOptimize(
                    JpegUtils::encodeBgra(frame.bgra.data(), frame.width, frame.height));
        }
        encoder.close();
    };
    for (auto _ : state) {
        cpu.begin();
        QMetaObject::invokeMethod(&worker, makeClip, Qt::BlockingQueuedConnection);
        cpu.end();
        if (!started) {
            state.SkipWithError("the encoder did not start");
            break;
        }
        first += kClipFrames;
    }
    video.quit();
    video.wait();
    if (state.iterations() > 0)
        state.counters["page_faults"] = double(faults) / double(state.iterations());
}
BENCHMARK(BM_WholeClipOfThreeFramesAt720p)->Unit(benchmark::kMillisecond)->UseManualTime();

/// libx264 ultrafast on one thread at the encoder's fixed quantiser.
std::vector<std::string> x264()
{
    return {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "15", "-threads", "1"};
}

/// The same conversion, then libx264 at the encoder's fixed quantiser.
void BM_FfmpegClipFrameAt720p(benchmark::State& state)
{
    std::vector<std::string> work = {"-vf", clipScale()};
    for (std::string& word : x264())
        work.push_back(std::move(word));
    static const auto perFrame =
        ffmpegCpuPerFrame(work, canvasBytes(), wgc::kCanvasWidth, wgc::kCanvasHeight, 4, 60);
    runPeer(state, perFrame);
}
BENCHMARK(BM_FfmpegClipFrameAt720p)->Unit(benchmark::kMillisecond)->UseManualTime();

/// The canvases as the clip encoder hands them to its encoder: I420 at the clip's size.
const std::vector<std::vector<std::uint8_t>>& clipPictures()
{
    static const auto made = [] {
        std::vector<std::vector<std::uint8_t>> pictures;
        const lumiaro::vision::FrameLibrary* library = lumiaro::vision::FrameLibrary::get();
        if (!library)
            return pictures;
        for (const auto& frame : canvases()) {
            std::vector<std::uint8_t> clip(std::size_t(kClipWidth) * kClipHeight * 3 / 2);
            if (!convertToClip(*library, frame, clip))
                return std::vector<std::vector<std::uint8_t>>();
            pictures.push_back(std::move(clip));
        }
        return pictures;
    }();
    return made;
}

/// libx264 alone, CPU seconds a frame: fed the clip's I420 pictures, less its reading of them, as
/// the encoder alone is the clip frame less its conversion. `extra` words narrow it further.
std::optional<double> ffmpegEncode(const std::vector<std::string>& extra)
{
    if (clipPictures().empty())
        return std::nullopt;
    std::vector<const std::vector<std::uint8_t>*> pictures;
    for (const auto& picture : clipPictures())
        pictures.push_back(&picture);
    std::vector<std::string> work = x264();
    work.insert(work.end(), extra.begin(), extra.end());
    return ffmpegCpuPerFrame(work, pictures, kClipWidth, kClipHeight, 4, 124, "yuv420p");
}

void BM_FfmpegH264EncodeAt720p(benchmark::State& state)
{
    static const auto perFrame = ffmpegEncode({});
    runPeer(state, perFrame);
}
BENCHMARK(BM_FfmpegH264EncodeAt720p)->Unit(benchmark::kMillisecond)->UseManualTime();

/// The same with the baseline profile, as the encoder writes its stream.
void BM_FfmpegH264BaselineEncodeAt720p(benchmark::State& state)
{
    static const auto perFrame = ffmpegEncode({"-profile:v", "baseline"});
    runPeer(state, perFrame);
}
BENCHMARK(BM_FfmpegH264BaselineEncodeAt720p)->Unit(benchmark::kMillisecond)->UseManualTime();

}

int main(int argc, char** argv)
{
    bench::usePrivateFolders();
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nCPU time of the process, against ffmpeg's on the same frames:\n");
    const auto& ms = cpuMs();
    const auto known = [&](const std::string& name) { return ms.contains(name); };
    // A stage whose ffmpeg row has no figure has no ratio, so nothing says it meets its target.
    const auto withoutPeer = [&](const std::string& what, bool ran, const std::string& peer) {
        if (ran && !known(peer) && g_peerFailed)
            std::printf("%s: no peer, ffmpeg could not be run here; its target (at most 1.00 "
                        "of ffmpeg's CPU) is not judged: NO PEER\n",
                        what.c_str());
    };
    for (const char* stage :
         {"LetterboxOfA1440pWindow", "ConversionOfTheCanvasTo720p", "ClipFrameAt720p"}) {
        reporter.printRatio(std::string("BM_") + stage + "/manual_time",
                            std::string("BM_Ffmpeg") + stage + "/manual_time", 1.0);
        withoutPeer(std::string("BM_") + stage, known(std::string("BM_") + stage),
                    std::string("BM_Ffmpeg") + stage);
    }
    // The encoder alone: the clip frame less its conversion here, libx264 fed the converted
    // pictures there.
    if (known("BM_ClipFrameAt720p") && known("BM_ConversionOfTheCanvasTo720p")) {
        const double ours = ms.at("BM_ClipFrameAt720p") - ms.at("BM_ConversionOfTheCanvasTo720p");
        if (known("BM_FfmpegH264EncodeAt720p")) {
            const double peer = ms.at("BM_FfmpegH264EncodeAt720p");
            std::printf("H.264 encode alone: %.2f ms / libx264 %.2f ms = %.2f (at most 1.00): %s\n",
                        ours, peer, ours / peer, ours <= peer ? "ok" : "TOO SLOW");
        }
        withoutPeer("H.264 encode alone", true, "BM_FfmpegH264EncodeAt720p");
        if (known("BM_FfmpegH264BaselineEncodeAt720p"))
            std::printf("H.264 encode alone: %.2f ms / libx264 baseline %.2f ms = %.2f (no "
                        "target)\n",
                        ours, ms.at("BM_FfmpegH264BaselineEncodeAt720p"),
                        ours / ms.at("BM_FfmpegH264BaselineEncodeAt720p"));
    }
    // What a play session spends, stage by stage at its rate. The conversion is inside the clip
    // frame, so it is not counted again.
    const struct {
        const char* name;
        const char* rate;
    } stages[] = {
        {"BM_LetterboxOfA1440pWindow", "once a second"},
        {"BM_JpegOfTheCanvas", "every 2 s"},
        {"BM_RecognitionOfTheCanvas", "every 2 s"},
        {"BM_ClipFrameAt720p", "every 2 s (3 a speech start, one every 6 s)"},
    };
    double share = 0;
    std::size_t counted = 0;
    for (const auto& stage : stages) {
        const auto found = coreShares().find(stage.name);
        if (found == coreShares().end())
            continue;
        std::printf("  %-40s %6.2f ms %-45s %5.2f %% of a core\n", stage.name,
                    ms.contains(stage.name) ? ms.at(stage.name) : 0.0, stage.rate, found->second);
        share += found->second;
        ++counted;
    }
    // A sum that lacks a stage is no verdict on the whole.
    if (counted == std::size(stages))
        std::printf("vision during play (letterbox, JPEG, recognition, clip frame): %.2f %% of one "
                    "core (under %.0f %%): %s\n",
                    share, kPlayShareLimit, share < kPlayShareLimit ? "ok" : "TOO BUSY");
    else if (counted > 0)
        std::printf("vision during play: %zu of the %zu stages ran, %.2f %% of one core between "
                    "them; the whole is not judged: INCOMPLETE\n",
                    counted, std::size(stages), share);
    // The same with each clip counted whole, as a speech start makes it: the clip frame's row is
    // a warm encoder's frame, which a clip, with its new encoder and its IDR frame, is not.
    const auto whole = coreShares().find("BM_WholeClipOfThreeFramesAt720p");
    const auto frame = coreShares().find("BM_ClipFrameAt720p");
    if (counted == std::size(stages) && whole != coreShares().end())
        std::printf("  %-40s %6.2f ms %-45s %5.2f %% of a core\n"
                    "vision during play with each clip whole in place of the clip frame: %.2f %% "
                    "of one core (under %.0f %%): %s\n",
                    whole->first.c_str(), ms.at(whole->first), "one every 6 s", whole->second,
                    share - frame->second + whole->second, kPlayShareLimit,
                    share - frame->second + whole->second < kPlayShareLimit ? "ok" : "TOO BUSY");
    vision_bench::printLoopShares();
    return 0;
}
