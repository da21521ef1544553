/*
 * Loads a model from its folder and animates it, in two stages. LoadAssets reads the settings file
 * and, through SetupModel, the model, expressions, physics, pose and motions; FinalizeGL then
 * makes the renderer and textures and has to follow it. Each frame, Update restores the saved
 * parameters, lets the motion change and save them, and lays blinking, expression, drag, breath,
 * physics and pose on top for that frame alone. Names taken from the settings file pass the folder
 * check in HomePath before they are read. Preloaded motions and expressions belong to this class
 * through raw pointers in maps, while the managers merely play them.
 */
#include "pet/render/LAppModel.h"

#include "pet/model/BundlePath.h"
#include "pet/model/Framework.h"
#include "pet/model/LAppPlatform.h"
#include "pet/render/GlPuppetRenderer.h"
#include "pet/render/LAppDelegate.h"
#include "pet/render/LAppTextureManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <span>

namespace lumiaro {

using puppet::PuppetId;

namespace {

// Lets one model load at a time in the whole process. SetupModel runs under it through LoadAssets,
// and the mutex is not recursive, so nothing called from there may call LoadAssets again.
std::mutex g_loadMutex;

// The group that StartRandomMotion and StartMotion play from, whatever other groups were
// preloaded.
constexpr const char* kIdleGroup = "Idle";

// Uses the steady clock, which a change of the system time does not disturb. Fractions are cut
// off: 1.9 ms gives 1.
long long millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                 - start)
        .count();
}

/// A file's bytes for the time of one load step, freed with the buffer line.
class FileBytes {
public:
    // A failed read does not throw here; callers have to ask ok() before they use the bytes.
    explicit FileBytes(const std::string& path)
        : m_path(path)
    {
        LAppPlatform::PrintLog("[APP]create buffer: %s ", path.c_str());
        m_data = LAppPlatform::LoadFileAsBytes(path, &m_size);
    }
    // Tests the pointer and not ok(), so a buffer that came back with size zero is released too.
    ~FileBytes()
    {
        if (!m_data)
            return;
        LAppPlatform::PrintLog("[APP]delete buffer: %s", m_path.c_str());
        LAppPlatform::ReleaseBytes(m_data);
    }
    // A copy would release the same buffer a second time.
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    bool ok() const { return m_data != nullptr && m_size > 0; }
    // Valid only while this object lives. Callers pass size() along instead of relying on a
    // terminator.
    const char* chars() const { return reinterpret_cast<const char*>(m_data); }
    const std::uint8_t* bytes() const { return m_data; }
    unsigned size() const { return m_size; }

private:
    std::string m_path;
    unsigned char* m_data = nullptr;
    unsigned m_size = 0;
};

// Builds the key of m_motions, such as "Idle_0". PreloadMotionGroup stores under it and
// StartMotion looks it up, so both must use this function. Names longer than 255 characters are
// cut.
std::string motionName(const std::string& group, int index)
{
    char name[256];
    std::snprintf(name, sizeof name, "%s_%d", group.c_str(), index);
    return name;
}

// A parameter's reach for the turn towards the drag target: the larger end of its range.
float reach(const puppet::Puppet& model, PuppetId id, float fallback)
{
    // A model without the parameter gets the fallback.
    const int index = model.parameterIndex(id);
    if (index < 0)
        return fallback;
    const puppet::ParameterData& p = model.parameter(index);
    // A range of -10 to 30 gives 30, used for both directions. A range of 0 to 0 would hold the
    // turn at nothing, so it gives the fallback instead.
    const float r = std::max(std::fabs(p.minimum), std::fabs(p.maximum));
    return r > 0 ? r : fallback;
}

}

// The ids are interned once here, so that Update needs no lookup by string in each frame.
LAppModel::LAppModel()
    : m_idParamAngleX(puppet::internId("ParamAngleX"))
    , m_idParamAngleY(puppet::internId("ParamAngleY"))
    , m_idParamAngleZ(puppet::internId("ParamAngleZ"))
    , m_idParamBodyAngleX(puppet::internId("ParamBodyAngleX"))
    , m_idParamEyeBallX(puppet::internId("ParamEyeBallX"))
    , m_idParamEyeBallY(puppet::internId("ParamEyeBallY"))
    , m_random(&std::rand)
{
    m_debugMode = true;
}

LAppModel::~LAppModel()
{
    // Motions that the manager still plays are the preloaded ones; it must not touch them after.
    m_motionManager.stopAllMotions();
    // The same holds for the expressions: the manager lets go of them before ReleaseExpressions
    // deletes them.
    m_expressionManager.stopAllMotions();
    ReleaseMotions();
    ReleaseExpressions();
    m_setting.reset();
}

// StartMotion hands these motions to the manager without ownership, so stop the manager before
// calling this.
void LAppModel::ReleaseMotions()
{
    for (auto& [name, motion] : m_motions)
        delete motion;
    m_motions.clear();
}

void LAppModel::ReleaseExpressions()
{
    for (auto& [name, expression] : m_expressions)
        delete expression;
    m_expressions.clear();
}

// Returns an empty string for a name that leads out of the folder, and callers treat that like a
// missing file. The parts are simply joined, so m_modelHomeDir must end in a slash, as ChangeScene
// provides.
std::string LAppModel::HomePath(const std::string& name) const
{
    if (!staysInsideFolder(m_modelHomeDir, name)) {
        qWarning("[Live2D] file outside the model folder refused: '%s'", name.c_str());
        return {};
    }
    return m_modelHomeDir + name;
}

// Has no return value: after a failure the reason is in the log and model() stays null on a new
// object. Failures before SetupModel leave m_setting unset as well, which the methods that need it
// test for.
void LAppModel::LoadAssets(const char* dir, const char* fileName)
{
    const std::lock_guard lock(g_loadMutex);
    // Set before the texture check below, because HomePath builds on it.
    m_modelHomeDir = dir;
    qInfo("[Live2D] LoadAssets: dir='%s' file='%s'", dir, fileName);
    LAppPlatform::PrintLog("[APP]load model setting: %s", fileName);
    const std::string path = std::string(dir) + fileName;
    std::unique_ptr<puppet::ModelSetting> setting;
    {
        LAppPlatform::PrintLog("[APP]create buffer: %s ", path.c_str());
        unsigned size = 0;
        unsigned char* bytes = LAppPlatform::LoadFileAsBytes(path, &size);
        if (!bytes || size == 0) {
            qWarning("[Live2D] PrepareAssets: setting read failed, path='%s'", path.c_str());
            LAppPlatform::ReleaseBytes(bytes);
            return;
        }
        setting =
            std::make_unique<puppet::ModelSetting>(reinterpret_cast<const char*>(bytes), size);
        LAppPlatform::PrintLog("[APP]delete buffer: %s", path.c_str());
        LAppPlatform::ReleaseBytes(bytes);
    }
    // Without a model file name there is nothing to show, so the load ends here and the
    // expressions and motions are not read.
    if (!setting->isValid() || setting->modelFileName().empty()) {
        qWarning("[Live2D] PrepareAssets: setting empty or moc3 undeclared, path='%s'",
                 path.c_str());
        return;
    }
    // Checked before the larger model file is loaded. One declared texture that is absent refuses
    // the whole model, while an entry with an empty name is passed over here and in SetupTextures.
    for (int i = 0; i < setting->textureCount(); ++i) {
        const std::string name = setting->textureFileName(i);
        if (name.empty())
            continue;
        const std::string texture = HomePath(name);
        if (texture.empty() || !QFile::exists(QString::fromStdString(texture))) {
            qWarning("[Live2D] required texture missing: %s", (m_modelHomeDir + name).c_str());
            qWarning("[Live2D] PrepareAssets: required texture missing, prepare failed, path='%s'",
                     path.c_str());
            return;
        }
    }
    SetupModel(std::move(setting));
    if (!model())
        LAppPlatform::PrintLog("Failed to LoadAssets().");
}

// Only the model file is required. Expressions, physics, pose, user data and motions that cannot
// be read are logged and left out, and the model works without them.
void LAppModel::SetupModel(std::unique_ptr<puppet::ModelSetting> setting)
{
    m_updating = true;
    m_initialized = false;
    m_setting = std::move(setting);

    const std::string mocName = m_setting->modelFileName();
    const std::string mocPath = HomePath(mocName);
    LAppPlatform::PrintLog("[APP]create model: %s", mocName.c_str());
    {
        LAppPlatform::PrintLog("[APP]create buffer: %s ", mocPath.c_str());
        const auto start = std::chrono::steady_clock::now();
        unsigned size = 0;
        // A name that HomePath refused is not read at all and ends up in the same failure branch
        // as an unreadable file.
        unsigned char* bytes =
            mocPath.empty() ? nullptr : LAppPlatform::LoadFileAsBytes(mocPath, &size);
        if (!bytes) {
            qWarning("[Live2D] SetupModel: moc3 read failed, path='%s'",
                     (m_modelHomeDir + mocName).c_str());
            m_updating = false;
            return;
        }
        loadModel(bytes, size);
        if (!model())
            qWarning("[Live2D] SetupModel: model file refused (%s), path='%s'", m_loadError.c_str(),
                     mocPath.c_str());
        qInfo("[Live2DPerf] LoadModel total: path='%s' size=%d elapsed_ms=%lld", mocPath.c_str(),
              int(size), millisecondsSince(start));
        LAppPlatform::PrintLog("[APP]delete buffer: %s", mocPath.c_str());
        LAppPlatform::ReleaseBytes(bytes);
    }

    for (int i = 0; i < m_setting->expressionCount(); ++i) {
        const std::string name = m_setting->expressionName(i);
        const std::string path = HomePath(m_setting->expressionFileName(i));
        FileBytes file(path);
        if (!file.ok()) {
            LAppPlatform::PrintLog("[APP]skip expression: read failed: %s", path.c_str());
            continue;
        }
        puppet::Expression* expression = loadExpression(file.chars(), file.size(), name.c_str());
        if (!expression)
            continue;
        // When a name is declared twice the later file wins. The map holds raw pointers, so the
        // earlier expression is deleted by hand.
        const auto old = m_expressions.find(name);
        if (old != m_expressions.end()) {
            delete old->second;
            old->second = expression;
        } else {
            m_expressions.emplace(name, expression);
        }
    }
    // Runs after the declared expressions, because an external one never replaces a name that is
    // already taken.
    LoadExternalExpressions();

    if (!m_setting->physicsFileName().empty()) {
        const std::string path = HomePath(m_setting->physicsFileName());
        FileBytes file(path);
        if (file.ok())
            loadPhysics(file.chars(), file.size());
        else
            LAppPlatform::PrintLog("[APP]skip physics: read failed: %s", path.c_str());
    }
    if (!m_setting->poseFileName().empty()) {
        const std::string path = HomePath(m_setting->poseFileName());
        FileBytes file(path);
        if (file.ok())
            loadPose(file.chars(), file.size());
        else
            LAppPlatform::PrintLog("[APP]skip pose: read failed: %s", path.c_str());
    }
    // Without declared ids m_eyeBlink stays null, and Update then skips blinking.
    if (!m_setting->eyeBlinkIds().empty())
        m_eyeBlink = std::make_unique<puppet::EyeBlink>(m_setting->eyeBlinkIds());

    m_breath = std::make_unique<puppet::Breath>();
    // The first four waves act on parameters that Update also turns towards the drag target, so
    // both influences meet in the same frame.
    m_breath->setWaves({
        {m_idParamAngleX, 0.0f, 15.0f, 6.5345f, 0.5f},
        {m_idParamAngleY, 0.0f, 8.0f, 3.5345f, 0.5f},
        {m_idParamAngleZ, 0.0f, 10.0f, 5.5345f, 0.5f},
        {m_idParamBodyAngleX, 0.0f, 4.0f, 15.5345f, 0.5f},
        {puppet::internId("ParamBreath"), 0.5f, 0.5f, 3.2345f, 0.5f},
    });

    if (!m_setting->userDataFileName().empty()) {
        const std::string path = HomePath(m_setting->userDataFileName());
        FileBytes file(path);
        if (file.ok())
            loadUserData(file.chars(), file.size());
        else
            LAppPlatform::PrintLog("[APP]skip userdata: read failed: %s", path.c_str());
    }

    // Filled before the motions are preloaded, since each motion is given these ids. FaceValues
    // reads the same lists.
    m_eyeBlinkIds = m_setting->eyeBlinkIds();
    m_lipSyncIds = m_setting->lipSyncIds();

    // Stands before the layout and the model's parameters are used. Stopping here leaves
    // m_initialized false and no motions preloaded.
    if (!m_modelMatrix) {
        LAppPlatform::PrintLog("Failed to SetupModel().");
        return;
    }
    unsigned present = 0;
    const auto layout = m_setting->layout(&present);
    m_modelMatrix->setupFromLayout(layout, present);
    // Update begins by loading the saved parameters, so a first state has to be saved before any
    // frame runs.
    model()->saveParameters();
    for (int i = 0; i < m_setting->motionGroupCount(); ++i)
        PreloadMotionGroup(m_setting->motionGroupName(i));
    m_motionManager.stopAllMotions();
    m_updating = false;
    m_initialized = true;
}

// Reads the group's motions ahead of time, so that starting one needs no file access. One that
// fails here is skipped, and StartMotion tries it once more when it is asked for.
void LAppModel::PreloadMotionGroup(const std::string& group)
{
    if (group.empty()) {
        LAppPlatform::PrintLog("[APP]skip motion group: empty group name");
        return;
    }
    const int count = m_setting->motionCount(group);
    for (int i = 0; i < count; ++i) {
        const std::string name = motionName(group, i);
        const std::string file = m_setting->motionFileName(group, i);
        if (file.empty()) {
            LAppPlatform::PrintLog("[APP]skip motion: empty file name [%s_%d]", group.c_str(), i);
            continue;
        }
        const std::string path = HomePath(file);
        LAppPlatform::PrintLog("[APP]load motion: %s => [%s_%d] ", path.c_str(), group.c_str(), i);
        FileBytes bytes(path);
        if (!bytes.ok()) {
            LAppPlatform::PrintLog("[APP]skip motion: read failed [%s_%d] path=%s", group.c_str(),
                                   i, path.c_str());
            continue;
        }
        puppet::Motion* motion = loadMotion(bytes.chars(), bytes.size(), name.c_str());
        if (!motion) {
            LAppPlatform::PrintLog("[APP]skip motion: load failed [%s_%d]", group.c_str(), i);
            continue;
        }
        const float fadeIn = m_setting->motionFadeInTime(group, i);
        const float fadeOut = m_setting->motionFadeOutTime(group, i);
        // A negative time means none is set here and the motion keeps its own; zero is applied as
        // given.
        if (fadeIn >= 0)
            motion->setFadeInTime(fadeIn);
        if (fadeOut >= 0)
            motion->setFadeOutTime(fadeOut);
        motion->setEffectIds(m_eyeBlinkIds.empty() ? m_setting->eyeBlinkIds() : m_eyeBlinkIds,
                             m_lipSyncIds.empty() ? m_setting->lipSyncIds() : m_lipSyncIds);
        // Preloading a group again replaces its motions. The old one is deleted at once, so it
        // must not be playing.
        const auto old = m_motions.find(name);
        if (old != m_motions.end()) {
            delete old->second;
            old->second = motion;
        } else {
            m_motions.emplace(name, motion);
        }
    }
}

// Finds expressions that the settings file does not declare, first through hotkey files and then
// as loose files in the folder. The first to claim a name keeps it, so a hotkey's name comes
// before the one derived from a file.
void LAppModel::LoadExternalExpressions()
{
    const QDir home(QString::fromStdString(m_modelHomeDir));
    if (!home.exists())
        return;
    for (const QFileInfo& hotkeys :
         home.entryInfoList({QStringLiteral("*.vtube.json")}, QDir::Files, QDir::Unsorted)) {
        FileBytes file(hotkeys.absoluteFilePath().toStdString());
        if (!file.ok())
            continue;
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray(file.chars(), qsizetype(file.size())));
        if (!doc.isObject())
            continue;
        // A missing key or a value of another type reads as an empty array or string, so an
        // unsuitable entry drops out without an error.
        for (const QJsonValue& value : doc.object()["Hotkeys"].toArray()) {
            const QJsonObject hotkey = value.toObject();
            const QString target = hotkey["File"].toString();
            if (hotkey["Action"].toString() != u"ToggleExpression"
                || !target.endsWith(u".exp3.json"))
                continue;
            // The target comes from the file's content, so it is held to the model folder like the
            // names that pass through HomePath.
            if (!staysInsideFolder(home.absolutePath(), target))
                continue;
            QString name = hotkey["Name"].toString();
            // completeBaseName cuts only the last suffix: "angry.exp3.json" becomes "angry.exp3".
            if (name.isEmpty())
                name = QFileInfo(target).completeBaseName();
            LoadExternalExpression(name.toStdString(), home.absoluteFilePath(target).toStdString());
        }
    }
    // Loose files get the same kind of name, so an unnamed hotkey's file is not loaded twice. One
    // whose hotkey is called "Angry" is also available as "angry.exp3".
    for (const QFileInfo& file :
         home.entryInfoList({QStringLiteral("*.exp3.json")}, QDir::Files, QDir::Unsorted))
        LoadExternalExpression(file.completeBaseName().toStdString(),
                               file.absoluteFilePath().toStdString());
}

void LAppModel::LoadExternalExpression(const std::string& name, const std::string& path)
{
    // Returns before the file is read, which leaves the existing expression and anything that
    // points at it untouched.
    if (name.empty() || m_expressions.count(name))
        return;
    puppet::Expression* expression = nullptr;
    {
        FileBytes file(path);
        if (file.ok())
            expression = loadExpression(file.chars(), file.size(), name.c_str());
    }
    // A failed load does not take the name, so a later file with that name can still supply the
    // expression.
    if (expression) {
        m_expressions.emplace(name, expression);
        LAppPlatform::PrintLog("[Live2D] external expression loaded: %s (%s)", name.c_str(),
                               path.c_str());
    } else {
        LAppPlatform::PrintLog("[Live2D] load external expression failed: %s", path.c_str());
    }
}

// Needs the GL context to be current, unlike the loading before it, which creates neither renderer
// nor textures. Without a model it makes no renderer, and ApplyModelOpacity then does nothing.
void LAppModel::FinalizeGL()
{
    if (!model()) {
        LAppPlatform::PrintLog("Failed to FinalizeGL(): model not prepared.");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    m_renderer = std::make_unique<GlPuppetRenderer>();
    const long long createMs = millisecondsSince(start);
    const auto texturesStart = std::chrono::steady_clock::now();
    // Follows the creation of m_renderer, to which the textures are bound.
    SetupTextures();
    qInfo("[Live2DPerf] FinalizeGL: CreateRenderer=%lldms SetupTextures=%lldms", createMs,
          millisecondsSince(texturesStart));
}

void LAppModel::SetupTextures()
{
    LAppTextureManager* textures = LAppDelegate::GetInstance()->GetTextureManager();
    for (int i = 0; i < m_setting->textureCount(); ++i) {
        const std::string name = m_setting->textureFileName(i);
        if (name.empty())
            continue;
        const std::string path = HomePath(name);
        LAppTextureManager::TextureInfo* texture =
            (textures && !path.empty()) ? textures->CreateTextureFromPngFile(path) : nullptr;
        // A texture that fails here is only skipped. The others keep their index from the
        // settings: if number 1 fails, number 2 is still bound as 2.
        if (!texture) {
            qWarning("[Live2D] SetupTextures: skip texture #%d (load failed): %s", i,
                     (m_modelHomeDir + name).c_str());
            continue;
        }
        qInfo("[Live2D] SetupTextures: bind texture #%d glId=%u path=%s", i, texture->id,
              path.c_str());
        m_renderer->bindTexture(i, texture->id);
    }
    // Has to agree with how the texture pixels are stored; a mismatch shows as dark or bright
    // fringes at soft edges.
    m_renderer->setPremultipliedAlpha(true);
}

// Needs only the settings, so it works before FinalizeGL. It asks staysInsideFolder directly, and
// so leaves out a refused name without the warning that HomePath logs.
std::vector<std::string> LAppModel::GetTexturePaths() const
{
    std::vector<std::string> paths;
    if (!m_setting)
        return paths;
    for (int i = 0; i < m_setting->textureCount(); ++i) {
        const std::string name = m_setting->textureFileName(i);
        if (!name.empty() && staysInsideFolder(m_modelHomeDir, name))
            paths.push_back(m_modelHomeDir + name);
    }
    return paths;
}

void LAppModel::Update()
{
    if (!model())
        return;
    const float dt = LAppPlatform::GetDeltaTime();
    m_userTime += dt;
    // The drag target moves first, so that the turn below uses this frame's position.
    m_drag.update(dt);
    m_dragX = m_drag.x();
    m_dragY = m_drag.y();

    bool motionUpdated = false;
    // Goes back to what the motion left last frame, without the additions made after the save. If
    // the motion left an angle at 5 and the drag adds 10, each frame shows 15; without this the
    // angle would climb to 25, 35 and on.
    model()->loadParameters();
    if (m_motionManager.isFinished()) {
        // The frame that starts a new idle motion does not advance it, so motionUpdated stays
        // false and the blink may run.
        StartRandomMotion(kPriorityIdle);
    } else {
        motionUpdated = m_motionManager.updateMotion(*model(), dt);
    }
    // Saved before blinking, drag and breath are applied, which keeps them out of the next frame's
    // starting state.
    model()->saveParameters();

    // Blinks only when no motion was updated, so that it does not override eyes that the motion
    // moves itself.
    if (!motionUpdated && m_eyeBlink)
        m_eyeBlink->update(*model(), dt);
    m_expressionManager.updateMotion(*model(), dt);

    puppet::Puppet& m = *model();
    // The drag position scales the parameter's reach: 0.5 with a range of -30 to 30 adds 15. The
    // last argument serves models that lack the parameter or give it no range.
    m.addValue(m_idParamAngleX, m_dragX * reach(m, m_idParamAngleX, 30));
    m.addValue(m_idParamAngleY, m_dragY * reach(m, m_idParamAngleY, 30));
    // The tilt needs both axes: a target at 1, 1 gives the full negative reach, and one straight
    // to the side, with y at 0, gives none.
    m.addValue(m_idParamAngleZ, m_dragX * m_dragY * -reach(m, m_idParamAngleZ, 30));
    m.addValue(m_idParamBodyAngleX, m_dragX * reach(m, m_idParamBodyAngleX, 10));
    m.addValue(m_idParamEyeBallX, m_dragX * reach(m, m_idParamEyeBallX, 1));
    m.addValue(m_idParamEyeBallY, m_dragY * reach(m, m_idParamEyeBallY, 1));

    if (m_breath)
        m_breath->update(m, dt);
    // Evaluated after the turn and the breath, so that the physics responds to this frame's
    // angles.
    if (m_physics)
        m_physics->evaluate(m, dt);
    if (m_pose)
        m_pose->update(m, dt);
    // Comes last, so that the meshes drawn and compared afterwards take in all the values set
    // above.
    m.update();
}

// The blink ids come first, because FaceValuesDiffer splits the list by the number of eye values.
// Without a model the list is empty.
std::vector<float> LAppModel::FaceValues() const
{
    std::vector<float> values;
    if (!model())
        return values;
    static const puppet::PuppetId mouth[] = {puppet::internId("ParamMouthOpenY")};
    // ParamMouthOpenY is added by name, so the mouth is watched even if the model declares no lip
    // sync ids. Should it be declared too, it appears twice in both lists compared, which changes
    // nothing.
    for (const auto& ids : {std::span<const puppet::PuppetId>(m_eyeBlinkIds),
                            std::span<const puppet::PuppetId>(m_lipSyncIds),
                            std::span<const puppet::PuppetId>(mouth)})
        for (const puppet::PuppetId id : ids)
            values.push_back(model()->value(id));
    return values;
}

int LAppModel::StartRandomMotion(int priority)
{
    if (!m_setting)
        return -1;
    const int count = m_setting->motionCount(kIdleGroup);
    // Also keeps the modulo below from dividing by zero. With 4 motions, a random 10 picks index
    // 2.
    if (count == 0)
        return -1;
    return StartMotion(m_random() % count, priority);
}

// Plays a motion of the idle group, from the preloaded ones if possible and from its file
// otherwise. Returns -1 if it is known to be unreadable, the reservation is refused or the load
// fails.
int LAppModel::StartMotion(int index, int priority)
{
    const std::string name = motionName(kIdleGroup, index);
    // A motion that could not be read is not read again each frame that the idle loop asks.
    if (m_unavailableMotions.count(name))
        return -1;
    // A forced start claims the reservation without asking, as ChangeScene needs for a new model;
    // any other priority has to be granted it.
    if (priority == kPriorityForce) {
        m_motionManager.setReservePriority(priority);
    } else if (!m_motionManager.reserveMotion(priority)) {
        LAppPlatform::PrintLog("[APP]can't start motion.");
        return -1;
    }
    puppet::Motion* motion = nullptr;
    bool owned = false;
    const auto found = m_motions.find(name);
    if (found != m_motions.end()) {
        motion = found->second;
        // The same motion object is played again and again, so a handler left from an earlier
        // start is removed.
        motion->setFinishedHandler(nullptr);
    } else if (m_setting) {
        const std::string path = HomePath(m_setting->motionFileName(kIdleGroup, index));
        if (!path.empty()) {
            FileBytes file(path);
            if (file.ok())
                motion = loadMotion(file.chars(), file.size(), name.c_str());
        }
        if (motion) {
            const float fadeIn = m_setting->motionFadeInTime(kIdleGroup, index);
            const float fadeOut = m_setting->motionFadeOutTime(kIdleGroup, index);
            if (fadeIn >= 0)
                motion->setFadeInTime(fadeIn);
            if (fadeOut >= 0)
                motion->setFadeOutTime(fadeOut);
            motion->setEffectIds(m_eyeBlinkIds, m_lipSyncIds);
            // This motion is not in m_motions, so the manager gets ownership of it. A preloaded
            // one is passed with false, as ReleaseMotions deletes it.
            owned = true;
        }
    }
    if (!motion) {
        // An idle motion that cannot be read is not started at all, and its reservation ends.
        LAppPlatform::PrintLog("[APP]skip motion: not available [%s_%d]", kIdleGroup, index);
        m_unavailableMotions.insert(name);
        // Withdraws the reservation only while it still carries this priority.
        if (m_motionManager.reservePriority() == priority)
            m_motionManager.setReservePriority(0);
        return -1;
    }
    LAppPlatform::PrintLog("[APP]start motion: [%s_%d]", kIdleGroup, index);
    return m_motionManager.startMotionPriority(motion, owned, priority);
}

void LAppModel::ApplyModelOpacity(float opacity)
{
    // Without a renderer the value is lost here, which is why ChangeScene applies the manager's
    // stored opacity after FinalizeGL. Values are limited to the range 0 to 1: 1.4 becomes 1.
    if (m_renderer)
        m_renderer->setModelColor(1, 1, 1, std::clamp(opacity, 0.0f, 1.0f));
}

bool LAppModel::HitTest(const char* areaName, float x, float y) const
{
    // Looks at the model's own m_opacity, which ApplyModelOpacity does not change, so a model
    // faded through the renderer can still be hit.
    if (m_opacity < 1 || !m_setting)
        return false;
    // The first area with this name decides; a second one of the same name is not tried. An
    // unknown name is no hit.
    for (int i = 0; i < m_setting->hitAreaCount(); ++i)
        if (m_setting->hitAreaName(i) == areaName)
            return isHit(m_setting->hitAreaId(i), x, y);
    return false;
}

// Events in a motion are only logged and change nothing in the model.
void LAppModel::motionEventFired(const std::string& value)
{
    puppet::Framework::Log(puppet::FrameworkOption::Info, "%s is fired on LAppModel!!",
                           value.c_str());
}

}
