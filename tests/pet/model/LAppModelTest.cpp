/*
 * Loads a generated character from a private copy on disk and checks the model through its public
 * calls and its log lines. Cases change the copy's settings before load(), so that faults such as
 * a missing texture or motion can be staged. Where time matters, a fake clock is put in place,
 * moved forward by hand and taken out again. Smaller cases check the platform's frame time, file
 * reading and log lines, the aligned allocator, and a blink driven apart from the model's own
 * update.
 */
#include "QtLogCapture.h"

#include "pet/model/LAppAllocator.h"
#include "pet/model/LAppPlatform.h"
#include "pet/render/LAppModel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

using lumiaro::LAppModel;
using lumiaro::LAppPlatform;
using pet_test::QtLogCapture;

namespace {

/// A copy of the generated character whose settings a case may change.
struct CharacterCopy {
    QTemporaryDir dir;
    CharacterCopy()
    {
        // The temporary directory already exists, so the contents of the character folder land
        // directly in it, subfolders included.
        std::filesystem::copy(PET_CHARACTER_DIR, dir.path().toStdString(),
                              std::filesystem::copy_options::recursive);
    }
    // Ends in a slash because file names are appended to it as they are, as in home() +
    // "textures/texture_00.png".
    std::string home() const { return dir.path().toStdString() + "/"; }
    QJsonObject settings() const
    {
        QFile f(dir.filePath("pet.model3.json"));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    void write(const QString& name, const QJsonObject& json) const
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(QJsonDocument(json).toJson());
    }
    // Replaces the whole value under one key of "FileReferences", so a caller that wants to add to
    // a list has to read the old one first. QJson hands out copies, which is why the inner object
    // is put back before writing.
    void setFiles(const char* key, const QJsonValue& value) const
    {
        QJsonObject s = settings();
        QJsonObject files = s["FileReferences"].toObject();
        files[QLatin1StringView(key)] = value;
        s["FileReferences"] = files;
        write("pet.model3.json", s);
    }
    // Returns the model whether or not loading worked; callers ask HasModel().
    std::unique_ptr<LAppModel> load() const
    {
        auto model = std::make_unique<LAppModel>();
        model->LoadAssets(home().c_str(), "pet.model3.json");
        return model;
    }
};

// Shared by the cases that use the fake clock and not set back between them, so they may depend on
// gaps but not on the absolute value.
double g_seconds = 100.0;
double fakeClock()
{
    return g_seconds;
}

}

TEST(LAppModel, LoadsTheCharacterWithoutGl)
{
    const CharacterCopy copy;
    const std::unique_ptr<LAppModel> model = copy.load();
    ASSERT_TRUE(model->HasModel());
    EXPECT_TRUE(model->isInitialized());
    ASSERT_EQ(model->GetTexturePaths().size(), 1u);
    EXPECT_EQ(model->GetTexturePaths()[0], copy.home() + "textures/texture_00.png");
    EXPECT_EQ(model->GetRenderer(), nullptr) << "no GL before FinalizeGL";
    // A started motion gives a number from 0 up, a refused one −1.
    EXPECT_GE(model->StartMotion(1, LAppModel::kPriorityForce), 0);
}

TEST(LAppModel, AMissingOrEscapingTextureLeavesTheModelUnloaded)
{
    const struct {
        const char* texture;
    } cases[] = {{"textures/none.png"}, {"../texture_00.png"}};
    for (const auto& c : cases) {
        const CharacterCopy copy;
        // The escaping name points at a file that exists beside the model folder.
        QFile::copy(copy.dir.filePath("textures/texture_00.png"),
                    copy.dir.filePath("../texture_00.png"));
        copy.setFiles("Textures", QJsonArray{c.texture});
        QtLogCapture log;
        EXPECT_FALSE(copy.load()->HasModel()) << c.texture;
        EXPECT_EQ(log.count("[Live2D] required texture missing: "), 1) << c.texture;
        EXPECT_EQ(log.count("[Live2D] PrepareAssets: required texture missing, prepare failed"), 1)
            << c.texture;
        QFile::remove(copy.dir.filePath("../texture_00.png"));
    }
}

TEST(LAppModel, SkipsAnIdleMotionWithoutAFileAndNeverStartsAnUnreadableOne)
{
    const CharacterCopy copy;
    // The existing groups are read first because setFiles puts the new object in place of the old
    // one. The character brings two idle motions, so the appended ones get the numbers 2 and 3
    // seen in the log.
    QJsonObject motions = copy.settings()["FileReferences"].toObject()["Motions"].toObject();
    QJsonArray idle = motions["Idle"].toArray();
    idle.append(QJsonObject{{"File", ""}});
    idle.append(QJsonObject{{"File", "motions/gone.motion3.json"}});
    motions["Idle"] = idle;
    copy.setFiles("Motions", motions);
    QtLogCapture log;
    const std::unique_ptr<LAppModel> model = copy.load();
    ASSERT_TRUE(model->HasModel());
    EXPECT_EQ(log.count("[APP]skip motion: empty file name [Idle_2]"), 1);
    EXPECT_EQ(log.count("[APP]skip motion: read failed [Idle_3]"), 1);
    EXPECT_EQ(model->StartMotion(3, LAppModel::kPriorityForce), -1);
    EXPECT_TRUE(model->motionManager().isFinished())
        << "nothing plays in place of the missing motion";
    // The idle loop asks again every frame; the file is not looked for again.
    const int looks = log.count("gone.motion3.json");
    EXPECT_EQ(model->StartMotion(3, LAppModel::kPriorityIdle), -1);
    EXPECT_EQ(model->StartMotion(3, LAppModel::kPriorityForce), -1);
    EXPECT_EQ(log.count("gone.motion3.json"), looks);
    // A refused start must not leave its priority reserved.
    EXPECT_EQ(model->motionManager().reservePriority(), 0);
    EXPECT_GE(model->StartMotion(0, LAppModel::kPriorityForce), 0);
}

TEST(LAppModel, TakesExpressionsFromHotkeysAndTheFolderOnce)
{
    const CharacterCopy copy;
    // The expression can be found twice, as a file in the folder and through the hotkey that names
    // it. One map entry and one log line show that it was loaded once, under its file name without
    // ".json".
    copy.write("happy.exp3.json",
               QJsonObject{{"Parameters",
                            QJsonArray{QJsonObject{{"Id", "ParamMouthForm"}, {"Value", 1}}}}});
    copy.write("pet.vtube.json",
               QJsonObject{{"Hotkeys", QJsonArray{QJsonObject{{"Action", "ToggleExpression"},
                                                              {"File", "happy.exp3.json"}}}}});
    QtLogCapture log;
    const std::unique_ptr<LAppModel> model = copy.load();
    ASSERT_TRUE(model->HasModel());
    EXPECT_EQ(model->GetExpressions().size(), 1u);
    EXPECT_EQ(model->GetExpressions().count("happy.exp3"), 1u);
    EXPECT_EQ(log.count("[Live2D] external expression loaded: happy.exp3"), 1);
}

TEST(LAppModel, TurnsThroughEachParametersWholeRangeTowardsTheDragTarget)
{
    LAppPlatform::SetClockForTesting(&fakeClock);
    const CharacterCopy copy;
    const std::unique_ptr<LAppModel> model = copy.load();
    ASSERT_TRUE(model->HasModel());
    model->setDragging(1.0f, 0.0f);
    // Sixty frames of 1/30 s give the drag two seconds to reach its target. The clock has to move
    // before UpdateTime, which turns the gap into the frame time, and that has to come before
    // Update.
    for (int frame = 0; frame < 60; ++frame) {
        g_seconds += 1.0 / 30.0;
        LAppPlatform::UpdateTime();
        model->Update();
    }
    LAppPlatform::SetClockForTesting(nullptr);
    EXPECT_FLOAT_EQ(model->GetDragX(), 1.0f);
    const auto value = [&](const char* id) {
        return model->model()->value(lumiaro::puppet::internId(id));
    };
    // The drag adds the whole range; breath sways the angle by at most 7.5 on top.
    EXPECT_GT(value("ParamAngleX"), 30.0f - 7.5f);
    // Exact, unlike the two angles, which leave room for a sway: 30 − 7.5 = 22.5 and 10 − 2 = 8.
    EXPECT_FLOAT_EQ(value("ParamEyeBallX"), 1.0f);
    EXPECT_GT(value("ParamBodyAngleX"), 10.0f - 2.0f);
}

TEST(LAppModel, AnswersNoHitBelowFullOpacity)
{
    const CharacterCopy copy;
    const std::unique_ptr<LAppModel> model = copy.load();
    ASSERT_TRUE(model->HasModel());
    // No frame has run on this model yet, so the puppet is updated by hand before hits are asked
    // for.
    model->model()->update();
    // The face's middle in model coordinates: a little above the canvas centre.
    EXPECT_TRUE(model->HitTest("Head", 0.0f, 0.5f));
    EXPECT_FALSE(model->HitTest("Tail", 0.0f, 0.5f));
    // Takes effect at once: the same point stops answering with no update in between.
    model->setOpacity(0.5f);
    EXPECT_FALSE(model->HitTest("Head", 0.0f, 0.5f));
}

TEST(LAppPlatform, TheFrameTimeIsTheGapCappedAndZeroAfterAPause)
{
    LAppPlatform::SetClockForTesting(&fakeClock);
    const struct {
        double gap;
        float frame;
    } cases[] = {{0.05, 0.05f}, {0.3, 0.1f}, {0.5, 0.0f}, {0.39, 0.1f}, {-1.0, 0.0f}};
    // Sets the starting point on the fake clock; without it the first gap would be measured from
    // whatever time was read last.
    LAppPlatform::UpdateTime();
    for (const auto& c : cases) {
        g_seconds += c.gap;
        LAppPlatform::UpdateTime();
        EXPECT_NEAR(LAppPlatform::GetDeltaTime(), c.frame, 1e-6) << c.gap;
    }
    LAppPlatform::SetClockForTesting(nullptr);
}

TEST(LAppPlatform, ReadsWholeFilesAndRefusesMissingEmptyAndTooLargeOnes)
{
    QTemporaryDir dir;
    // resize decides the final length: 3 keeps "pet", 0 empties the file, and a large value
    // extends it without writing the bytes.
    const auto make = [&](const char* name, qint64 size) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("pet");
        f.resize(size); // sparse beyond the first bytes
        return dir.filePath(name).toStdString();
    };
    // Starts at a value that is none of the expected ones, so a size that was never written is
    // noticed.
    unsigned size = 7;
    unsigned char* bytes = LAppPlatform::LoadFileAsBytes(make("small", 3), &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(bytes, "pet", 3), 0);
    // The buffer belongs to the caller until it is handed back here.
    LAppPlatform::ReleaseBytes(bytes);

    QtLogCapture log;
    for (const std::string& path :
         {make("empty", 0), make("large", LAppPlatform::kMaxFileBytes + 1),
          dir.filePath("missing").toStdString()}) {
        size = 7;
        EXPECT_EQ(LAppPlatform::LoadFileAsBytes(path, &size), nullptr) << path;
        EXPECT_EQ(size, 0u);
    }
    // The size in the line is one more than 268435456, so the limit is 256 MiB and a file of one
    // byte more is refused.
    EXPECT_EQ(log.count("[Live2DPerf] LoadFileAsBytes: file too large, size=268435457"), 1);
}

TEST(LAppPlatform, CutsALogLineAt511Characters)
{
    QtLogCapture log;
    // 600 characters go in and 511 come out; the prefix is not counted in the 511.
    const std::string longLine(600, 'x');
    LAppPlatform::PrintLog("%s", longLine.c_str());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines()[0], QStringLiteral("[Live2D] ") + QString(511, u'x'));
}

TEST(LAppAllocator, AlignsABlockAndKeepsItsHeapBlockInTheWordBefore)
{
    lumiaro::LAppAllocator allocator;
    for (const unsigned alignment : {16u, 64u, 4096u}) {
        void* aligned = allocator.AllocateAligned(100, alignment);
        ASSERT_NE(aligned, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % alignment, 0u) << alignment;
        // The word just before the aligned address holds the start of the heap block, which
        // DeallocateAligned needs in order to free it.
        const auto block = reinterpret_cast<std::uintptr_t>(static_cast<void**>(aligned)[-1]);
        EXPECT_GE(reinterpret_cast<std::uintptr_t>(aligned), block + 8);
        // Beyond the 100 bytes the block may need 8 for that word and alignment − 1 for rounding
        // up. For 16 this is 8 + 15 = 23, so the aligned address lies 8 to 23 bytes into the
        // block.
        EXPECT_LE(reinterpret_cast<std::uintptr_t>(aligned) + 100, block + 100 + alignment + 7);
        allocator.DeallocateAligned(aligned);
    }
}

TEST(LAppModel, TheHairSwingsWhenTheHeadTurns)
{
    LAppPlatform::SetClockForTesting(&fakeClock);
    const CharacterCopy copy;
    const std::unique_ptr<LAppModel> model = copy.load();
    ASSERT_TRUE(model->HasModel());
    const auto hair = [&] {
        return model->model()->value(lumiaro::puppet::internId("ParamHairFront"));
    };
    // Gives the largest swing to either side during this run alone; the model's state carries over
    // from one run to the next.
    const auto run = [&](int frames) {
        float widest = 0;
        for (int frame = 0; frame < frames; ++frame) {
            g_seconds += 1.0 / 30.0;
            LAppPlatform::UpdateTime();
            model->Update();
            widest = std::max(widest, std::fabs(hair()));
        }
        return widest;
    };
    // Has to be measured before the drag is set, while breathing is what moves the head. The turn
    // then gets half as many frames and must still swing the hair more than twice as far.
    const float breathing = run(30);
    model->setDragging(1.0f, 0.0f);
    const float turning = run(15);
    LAppPlatform::SetClockForTesting(nullptr);
    EXPECT_GT(turning, 2 * breathing) << "the turn swings the hair further than breathing does";
}

TEST(EyeBlink, ClosesAndReopensTheEyesItOwns)
{
    const CharacterCopy copy;
    const std::unique_ptr<LAppModel> model = copy.load();
    ASSERT_TRUE(model->HasModel());
    lumiaro::puppet::EyeBlink blink({lumiaro::puppet::internId("ParamEyeLOpen")});
    blink.setRandom([] { return 0.0f; }); // the next blink is due at once
    float lowest = 1;
    float last = 0;
    for (int frame = 0; frame < 20; ++frame) {
        // Runs the blink directly on the puppet, without LAppModel::Update, so nothing else writes
        // the eye's parameter in between.
        blink.update(*model->model(), 0.02f);
        // Twenty steps of 0.02 s cover 0.4 s, enough for one whole blink. The lowest value must be
        // exactly 0, so the steps have to meet a moment when the eye is fully shut.
        lowest =
            std::min(lowest, model->model()->value(lumiaro::puppet::internId("ParamEyeLOpen")));
        last = blink.value();
    }
    EXPECT_EQ(lowest, 0.0f);
    EXPECT_EQ(last, 1.0f) << "open again after closing, closed and opening";
}
