#include "float/ball/BallMaterials.h"

#include "core/config/UserConfig.h"
#include "float/ball/AvatarZoom.h"
#include "float/ball/BallAgentLayout.h"
#include "float/ball/BallPetView.h"
#include "float/ball/BallPicture.h"
#include "float/ball/BallRemotePictures.h"
#include "float/ball/PopupBallModel.h"
#include "support/LogCapture.h"
#include "ui/animation/FrameAnimationController.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <stdexcept>

namespace {

const QString kA = QStringLiteral("agent-a");
const QString kB = QStringLiteral("agent-b");
const QString kNoPictures = QStringLiteral("{}");

class Materials : public testing::Test {
protected:
    Materials()
    {
        // A user of each case's own, so that what one case stores never meets the next.
        UserConfig::setUserId(
            QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
        window.setGeometry(300, 200, 400, 400);
    }
    ~Materials() override { UserConfig::setUserId({}); }

    QWidget window;
    QWidget avatar{&window};
    QLabel still{&avatar};
    lumiaro::BallPetView pet{avatar, still, nullptr};
    lumiaro::BallRemotePictures pictures;
    lumiaro::BallPicture picture;
    lumiaro::PopupBallModel model;
    lumiaro::AvatarZoom zoom;
    lumiaro::FrameAnimationController frames;
    QString agent = kA;
    bool modelShown = false;
    int laidOut = 0;
    int refreshed = 0;
    int restyled = 0;
    bool refreshFails = false;
    lumiaro::BallAgentLayout layout{
        {.model = model, .zoom = zoom, .window = window, .avatar = avatar},
        {.modelShown = [this] { return modelShown; },
         .loadedModel = [] { return QString(); },
         .layOut = [this] { ++laidOut; },
         .goTo = [](QPoint) {}},
        nullptr};
    lumiaro::BallMaterials materials{
        {.pet = pet, .pictures = pictures, .picture = picture, .layout = layout, .frames = frames},
        {.agentId = [this] { return agent; },
         .refreshPicture =
             [this] {
                 if (refreshFails)
                     throw std::runtime_error("picture gone");
                 ++refreshed;
             },
         .restyle = [this] { ++restyled; },
         .modelShown = [this] { return modelShown; }},
        nullptr};
};

// The character on show is laid out at once, each time its materials come; with no large picture
// listed, the picture shows again as the missing download is told.
TEST_F(Materials, TheCharacterOnShowIsLaidOutAtOnceAndItsPictureShownAgain)
{
    for (int time = 1; time <= 2; ++time) {
        materials.take(kNoPictures);
        EXPECT_EQ(laidOut, time);
        EXPECT_FALSE(layout.pending());
        EXPECT_EQ(refreshed, 2 * time) << "once laid out, once as no large picture comes";
        EXPECT_EQ(restyled, time);
    }
    materials.take(QStringLiteral("not json"));
    EXPECT_TRUE(pet.materials().isEmpty());
    EXPECT_EQ(laidOut, 3);
}

// Another character's layout waits for its content: a picture-only ball goes ahead as its large
// picture is told; where a model shows but none is loaded yet, nothing is waited for.
TEST_F(Materials, AnotherCharactersLayoutWaitsForNoMissingPictureNorBeforeAFirstModel)
{
    const struct {
        bool modelShown;
        bool stillWaiting;
    } cases[] = {{false, false}, {true, false}};
    for (const auto& c : cases) {
        agent = kA;
        modelShown = false;
        materials.take(kNoPictures);
        const int before = laidOut;
        agent = kB;
        modelShown = c.modelShown;
        materials.take(kNoPictures);
        EXPECT_EQ(layout.pending(), c.stillWaiting) << c.modelShown;
        EXPECT_EQ(laidOut, before + int(!c.stillWaiting)) << c.modelShown;
        layout.cancel();
    }
}

// A large picture takes the built-in one's place; an empty address or a failed download leaves the
// built-in one, and the picture is shown again either way.
TEST_F(Materials, ALandedLargePictureTakesThePlaceOfTheBuiltInOne)
{
    picture.choose(kA);
    const QSize builtIn = picture.picture().size();
    const int before = refreshed;
    materials.loadLargePicture(QString());
    EXPECT_EQ(refreshed, before + 1);
    emit pictures.largePictureLoaded(QPixmap());
    EXPECT_EQ(picture.picture().size(), builtIn);
    QPixmap landed(7, 5);
    landed.fill(Qt::red);
    emit pictures.largePictureLoaded(landed);
    EXPECT_EQ(picture.picture().size(), QSize(7, 5));
    EXPECT_EQ(refreshed, before + 3);
}

// A picture that fails to show again fails only the handler of the news, which says so.
TEST_F(Materials, APictureThatThrowsAsItShowsAgainIsLoggedByTheHandlerOfTheNews)
{
    refreshFails = true;
    const struct {
        const char* failure;
        std::function<void()> news;
    } cases[] = {
        {"largePictureLoaded: 异常", [&] { emit pictures.largePictureLoaded(QPixmap()); }},
        {"onFloatPageMaterialsChanged exception: picture gone",
         [&] { materials.take(kNoPictures); }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.failure);
        testing_support::LogCapture log;
        EXPECT_NO_THROW(item.news());
        EXPECT_EQ(log.count(item.failure), 1);
    }
}

}
