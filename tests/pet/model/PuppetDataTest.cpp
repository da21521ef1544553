/*
 * Checks the reader of the binary puppet format, the placing of meshes, and the motions that drive
 * parameters. MiniModel writes a valid one-triangle file in which a case can spoil a single field;
 * the same bytes, unspoiled, serve as the puppet for the blending and motion cases. The generated
 * character is used where a full-sized file is wanted. Motion cases use a constant motion, so that
 * the weights the manager hands out can be read straight from the parameter.
 */
#include "pet/model/Motion.h"
#include "pet/model/MotionManager.h"
#include "pet/model/Puppet.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace lumiaro::puppet;

namespace {

// If the file cannot be opened the result is empty and the EXPECT has marked the failure; ASSERT
// is not possible in a function with a return value.
std::vector<std::uint8_t> characterFile()
{
    QFile file(QStringLiteral(PET_CHARACTER_DIR "/pet.lpup"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

/// A small model written field by field, so that a case can spoil one field.
struct MiniModel {
    std::uint32_t version = 1;
    // −1 stands for no parent. The model has a single deformer, number 0, so 0 would make it its
    // own parent.
    std::int32_t deformerParent = -1;
    // The triangle has vertices 0 to 2, so 3 is the first index out of range.
    std::uint16_t lastIndex = 2;
    std::int32_t mask = -1; // none
    // In degrees; a quarter turn keeps the expected positions easy to work out.
    float angle = 90;
    float keyOrder = 1; // second key of the mesh's binding
    bool trailing = false;

    // Writes the fields in the order the reader takes them, with a count before each list. Any
    // change here must keep that order, or the reader takes one field for another.
    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> out;
        // Lowest byte first on any machine: 0x01020304 is written as 04 03 02 01.
        const auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back(std::uint8_t(v >> (8 * i)));
        };
        // Writes the bit pattern, not a converted number: 1.0 is 0x3F800000 and goes out as 00 00
        // 80 3F.
        const auto f32 = [&](float v) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, 4);
            u32(bits);
        };
        // Two length bytes, low one first, then the characters without a closing zero: "Turn"
        // becomes 04 00 and four letters.
        const auto text = [&](const char* s) {
            const auto n = std::uint16_t(std::strlen(s));
            out.push_back(std::uint8_t(n));
            out.push_back(std::uint8_t(n >> 8));
            out.insert(out.end(), s, s + n);
        };
        out.insert(out.end(), {'L', 'P', 'U', 'P'});
        u32(version);
        u32(0);
        for (float v : {100.f, 200.f, 50.f, 100.f, 100.f})
            f32(v);
        u32(1); // parameters
        text("ParamTest");
        f32(-1), f32(1), f32(0);
        u32(1); // parts
        text("PartTest");
        f32(1);
        // −1 becomes FF FF FF FF, the same pattern that deformerParent writes for its −1.
        u32(std::uint32_t(-1));
        u32(1); // deformers
        text("Turn");
        out.push_back(0);
        u32(std::uint32_t(deformerParent));
        u32(0);
        u32(0); // no bindings: one keyform
        // The rotation's centre is (0.25, 0.5), followed by its angle. With no bindings there is
        // exactly one such record.
        f32(1), f32(0.25f), f32(0.5f), f32(angle), f32(1);
        u32(1); // meshes
        text("Tri");
        u32(0), u32(0), u32(0), u32(10);
        out.push_back(0);
        u32(3);
        for (float v : {0.f, 0.f, 1.f, 0.f, 0.f, 1.f})
            f32(v);
        u32(3);
        for (std::uint16_t i : {std::uint16_t(0), std::uint16_t(1), lastIndex}) {
            out.push_back(std::uint8_t(i));
            out.push_back(std::uint8_t(i >> 8));
        }
        // Without a mask the list is still written, with a count of 0. The only mesh is number 0,
        // so mask 0 is the mesh itself and mask 1 lies past the end.
        if (mask == -1) {
            u32(0);
        } else {
            u32(1);
            u32(std::uint32_t(mask));
        }
        u32(1); // one binding over ParamTest with keys −1 and keyOrder
        u32(0);
        u32(2);
        f32(-1), f32(keyOrder);
        // No count is written before the keyforms: it follows from the keys, here two.
        for (float dy : {0.f, 1.f}) { // at −1 the triangle sits at y 0, at 1 one unit higher
            f32(1);
            for (float v : {0.f, 0.f + dy, 1.f, 0.f + dy, 0.f, 1.f + dy})
                f32(v);
        }
        if (trailing)
            out.push_back(0);
        return out;
    }
};

}

TEST(PuppetData, TheGeneratedCharacterReadsAndEveryShorterCopyIsRefused)
{
    const std::vector<std::uint8_t> file = characterFile();
    const PuppetDataResult whole = readPuppetData(file);
    ASSERT_TRUE(whole.data) << whole.error;
    EXPECT_GE(whole.data->meshes.size(), 15u);
    EXPECT_EQ(whole.data->canvasWidth / whole.data->pixelsPerUnit, 1.0f);
    // Tries every length from 0 to one byte short of the whole, so the cut falls once at each
    // place in the file. The reader has to notice the end wherever it comes and give a reason.
    for (std::size_t length = 0; length < file.size(); ++length) {
        const PuppetDataResult cut = readPuppetData(std::span(file.data(), length));
        ASSERT_FALSE(cut.data) << "a copy cut to " << length << " bytes was accepted";
        ASSERT_FALSE(cut.error.empty());
    }
}

TEST(PuppetData, RefusesFilesWhoseIndicesOrNumbersLeaveTheirBounds)
{
    const struct {
        const char* what;
        MiniModel model;
        const char* error;
    } cases[] = {
        {"a later version", {.version = 2}, "unsupported version 2"},
        {"a deformer that is its own parent",
         {.deformerParent = 0},
         "index out of range in deformer parent"},
        {"a triangle past the last vertex", {.lastIndex = 3}, "vertex index out of range"},
        {"a mesh masked by itself", {.mask = 0}, "mesh masks itself"},
        {"a mask past the last mesh", {.mask = 1}, "index out of range in mask"},
        {"a number that is not finite",
         {.angle = std::numeric_limits<float>::infinity()},
         "not a finite number"},
        {"keys out of order", {.keyOrder = -2}, "keys not ascending"},
        {"bytes after the end", {.trailing = true}, "trailing bytes"},
    };
    // The unspoiled model must be accepted first; otherwise the refusals below would not show that
    // the changed field caused them.
    ASSERT_TRUE(readPuppetData(MiniModel{}.bytes()).data);
    for (const auto& c : cases) {
        const PuppetDataResult read = readPuppetData(c.model.bytes());
        EXPECT_FALSE(read.data) << c.what;
        // Looks for the text inside the message, so the reader may add detail around it.
        EXPECT_NE(read.error.find(c.error), std::string::npos) << c.what << ": " << read.error;
    }
}

TEST(Puppet, BlendsKeyformsByParameterAndPlacesMeshesThroughTheirDeformer)
{
    const std::unique_ptr<Puppet> puppet = Puppet::load(MiniModel{}.bytes(), nullptr);
    ASSERT_TRUE(puppet);
    const PuppetId param = internId("ParamTest");
    // The rotation turns a quarter left about (0.25, 0.5): local (1, 0) lands on (0.25, 1.5).
    const struct {
        float value;
        float rise; // how far the keyforms lift the triangle
    } cases[] = {{-1, 0}, {0, 0.5f}, {0.5f, 0.75f}, {1, 1}, {7, 1}};
    // The keys −1 and 1 make the rise (value + 1) / 2, so 0.5 gives 0.75 and vertex 1 lands on
    // (−0.5, 1.5). The value 7 is held at 1 and gives the same place as 1.
    for (const auto& c : cases) {
        puppet->setValue(param, c.value);
        puppet->update();
        const std::vector<float>& p = puppet->meshPositions(0);
        // Vertex 1 is local (1, rise): turned a quarter left it goes to (0.25 − rise, 0.5 + 1).
        EXPECT_NEAR(p[2], 0.25f - c.rise, 1e-5) << c.value;
        EXPECT_NEAR(p[3], 1.5f, 1e-5) << c.value;
    }
    EXPECT_EQ(puppet->value(param), 1.0f) << "values stay within the parameter's range";
}

TEST(Puppet, KeyformWeightsCoverEveryCornerOfTheirGrid)
{
    KeyformGrid grid;
    // Three keys times two give six keyforms, numbered first + 3 × second.
    grid.bindings = {{0, {-1, 0, 1}}, {1, {0, 1}}};
    const auto weights = blendKeyforms(grid, {0.5f, 0.25f});
    // x between keys 1 and 2, y between 0 and 1: four keyforms, first binding fastest.
    std::vector<float> byKeyform(6, 0.0f);
    // Weights are added up by keyform, so a keyform that is left out counts as 0 and the order of
    // the list does not matter.
    for (const KeyformWeight& w : weights)
        byKeyform[w.keyform] += w.weight;
    // 0.5 lies midway between the first binding's last two keys (0.5 each), and 0.25 splits the
    // second into 0.75 and 0.25. Keyforms 1 and 2 get 0.5 × 0.75 = 0.375, keyforms 4 and 5 get
    // 0.125, and the sum is 1.
    const float expected[6] = {0, 0.375f, 0.375f, 0, 0.125f, 0.125f};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(byKeyform[k], expected[k], 1e-6) << k;
}

namespace {

class Constant : public MotionBase {
public:
    explicit Constant(float value, float seconds = 1.0f)
        : m_value(value)
        , m_seconds(seconds)
    {
    }
    float duration() const override { return m_seconds; }
    // Moves the current value towards the constant by the weight: 0 changes nothing, 1 sets it.
    // Since it starts from what is there, a motion applied later builds on the one before.
    void apply(Puppet& puppet, float, float, float weight) override
    {
        const float source = puppet.value(internId("ParamTest"));
        puppet.setValue(internId("ParamTest"), source + (m_value - source) * weight);
    }

private:
    float m_value;
    float m_seconds;
};

}

TEST(MotionManager, APriorityHoldsUntilItsMotionEndsAndThenReturnsToZero)
{
    const std::unique_ptr<Puppet> puppet = Puppet::load(MiniModel{}.bytes(), nullptr);
    MotionManager motions;
    Constant forced(1.0f);
    // Without fades the motion has full weight from its first update, so the parameter reads
    // exactly 1.
    forced.setFadeInTime(0);
    forced.setFadeOutTime(0);
    EXPECT_TRUE(motions.reserveMotion(3));
    motions.startMotionPriority(&forced, false, 3);
    EXPECT_EQ(motions.currentPriority(), 3);
    EXPECT_EQ(motions.reservePriority(), 0)
        << "starting at the reserved priority ends the reservation";
    EXPECT_FALSE(motions.reserveMotion(2));
    EXPECT_FALSE(motions.reserveMotion(1));

    EXPECT_TRUE(motions.updateMotion(*puppet, 0.5f));
    EXPECT_FLOAT_EQ(puppet->value(internId("ParamTest")), 1.0f);
    // 0.5 + 0.6 = 1.1 s passes the motion's one second, which ends it and frees its priority.
    motions.updateMotion(*puppet, 0.6f);
    EXPECT_TRUE(motions.isFinished());
    EXPECT_EQ(motions.currentPriority(), 0);
    EXPECT_TRUE(motions.reserveMotion(1)) << "an idle request is taken again";
}

TEST(MotionManager, ANewMotionFadesInWhileTheOldOneFadesOut)
{
    const std::unique_ptr<Puppet> puppet = Puppet::load(MiniModel{}.bytes(), nullptr);
    const PuppetId param = internId("ParamTest");
    MotionManager motions;
    // Created on the heap and passed with `true`, and never deleted here: the manager owns it. The
    // motion on the stack in the case above is passed with `false`.
    auto* low = new Constant(-1.0f);
    low->setFadeInTime(0);
    low->setFadeOutTime(0.5f);
    motions.startMotionPriority(low, true, 2);
    motions.updateMotion(*puppet, 0.1f);
    EXPECT_FLOAT_EQ(puppet->value(param), -1.0f);

    // Ten seconds long, so neither its end nor its own fade-out falls within this case.
    auto* high = new Constant(1.0f, 10.0f);
    high->setFadeInTime(0.5f);
    high->setFadeOutTime(0.5f);
    motions.startMotionPriority(high, true, 3);
    // Puts the parameter back to 0, because motions blend over the value they find and the last
    // update left −1 there.
    puppet->setValue(param, 0);
    motions.updateMotion(*puppet, 0.25f);
    // Halfway: the old motion at half weight pulls to −0.5, the new one at half weight pulls
    // that halfway to 1.
    EXPECT_NEAR(puppet->value(param), 0.25f, 1e-4);
    // 0.25 + 0.3 = 0.55 s is past the old motion's 0.5 s fade-out, so it is gone before the last
    // check.
    motions.updateMotion(*puppet, 0.3f);
    puppet->setValue(param, 0);
    motions.updateMotion(*puppet, 0.1f);
    EXPECT_NEAR(puppet->value(param), 1.0f, 1e-4) << "only the new motion is left";
}

TEST(Motion, EvaluatesEachKindOfSegment)
{
    // "Segments" starts with a time and a value. Then comes a kind with its points: 0 linear, 1
    // Bézier with two control points and an end, 2 stepped, 3 inverse stepped.
    const QByteArray json = R"({"Meta": {"Duration": 4, "Loop": false},
        "Curves": [
          {"Target": "Parameter", "Id": "ParamLinear", "Segments": [0, 0, 0, 2, 1]},
          {"Target": "Parameter", "Id": "ParamBezier", "Segments": [0, 0, 1, 0.5, 0, 1.5, 1, 2, 1]},
          {"Target": "Parameter", "Id": "ParamStepped", "Segments": [0, 0, 2, 2, 1]},
          {"Target": "Parameter", "Id": "ParamInverse", "Segments": [0, 0, 3, 2, 1]},
          {"Target": "Parameter", "Id": "ParamHeld", "Segments": [0, 0.25]},
          {"Target": "Parameter", "Id": "ParamTwo", "Segments": [0, 0, 0, 1, 1, 0, 3, -1]}]})";
    const std::unique_ptr<Motion> motion =
        Motion::create(json.constData(), std::size_t(json.size()));
    ASSERT_TRUE(motion);
    EXPECT_EQ(motion->length(), 4.0f);
    // At 0.5 the Bézier is a quarter of the way through its time, and 3 × 0.25² − 2 × 0.25³ =
    // 0.15625. So the curve parameter is the plain share of time, not solved from the control
    // points' times. A stepped segment keeps its start value until its end time, an inverse one
    // takes the end value at once, and past the last point a curve holds its last value.
    const struct {
        const char* id;
        float time;
        float value;
    } cases[] = {
        {"ParamLinear", 1, 0.5f}, {"ParamLinear", 3, 1},
        {"ParamBezier", 1, 0.5f}, {"ParamBezier", 0.5f, 0.15625f},
        {"ParamStepped", 1, 0},   {"ParamStepped", 2, 1},
        {"ParamInverse", 1, 1},   {"ParamHeld", 3, 0.25f},
        {"ParamTwo", 0.5f, 0.5f}, {"ParamTwo", 2, 0},
        {"ParamTwo", 5, -1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(motion->curveValue(internId(c.id), c.time), c.value, 1e-5)
            << c.id << " at " << c.time;
    // NaN marks an id without a curve, which 0 could not do because 0 is a normal value.
    EXPECT_TRUE(std::isnan(motion->curveValue(internId("ParamNone"), 1)));
    EXPECT_FALSE(Motion::create("{}", 2)) << "not a motion";
}
