/*
 * Checks the stacked pages of the strategy window, a video player and an image view, together with
 * the cover that a failure lays over them. The image view doubles as the place for texts, so it
 * carries one even while the video page is in front. Showing a page takes the cover away, and
 * showing a failure brings the image page back underneath it.
 */
#include "game/views/StrategyPages.h"
#include "game/views/StrategyErrorCover.h"
#include "game/views/StrategyTexts.h"
#include "ui/imagekit/ImageRequest.h"
#include "ui/imagekit/ImageView.h"
#include "ui/video/VideoPlayerWidget.h"

#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumiaro;

namespace {

// The window is declared before the pages because members are built in that order and the pages
// need it; they also go first when the fixture ends.
struct Shown {
    QWidget window;
    StrategyPages pages{window};

    Shown()
    {
        window.resize(700, 400);
        window.show();
    }
};

}

TEST(StrategyPages, ShowTheContentsPageAndTheImagePagesTextUntilAPictureComes)
{
    using Type = StrategyContent::Type;
    const struct {
        Type type;
        bool videoPage;
        QString text;
    } cases[] = {
        {Type::Empty, false, StrategyTexts::choose()},
        {Type::Image, false, StrategyTexts::loading()},
        {Type::Video, true, StrategyTexts::loading()},
    };
    Shown shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    StrategyPages& pages = shown.pages;
    EXPECT_EQ(pages.stack()->geometry(), shown.window.rect()) << "the pages fill the window";
    EXPECT_EQ(pages.imageView()->text(), StrategyTexts::choose());
    for (const auto& [type, videoPage, text] : cases) {
        // Each row starts from a failure, so that showPage has to take the cover away and not
        // merely leave it hidden.
        pages.showFailure();
        pages.showPage(type);
        EXPECT_FALSE(pages.errorCover()->isVisible()) << int(type);
        EXPECT_EQ(pages.stack()->currentWidget(),
                  videoPage ? static_cast<QWidget*>(pages.player()) : pages.imageView())
            << int(type);
        EXPECT_EQ(pages.imageView()->text(), text) << int(type);
    }
}

TEST(StrategyPages, AFailureLiesOverThePagesAndFollowsTheirSize)
{
    Shown shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    StrategyPages& pages = shown.pages;
    // Starting from the video page makes the failure's switch to the image page visible.
    pages.showPage(StrategyContent::Type::Video);

    pages.showFailure();
    EXPECT_EQ(pages.stack()->currentWidget(), pages.imageView());
    EXPECT_TRUE(pages.errorCover()->isVisible());
    EXPECT_EQ(pages.errorCover()->geometry(), pages.stack()->geometry());
    // childAt gives the topmost child at a point, so this also proves the cover lies above the
    // pages.
    EXPECT_EQ(shown.window.childAt(shown.window.rect().center()), pages.errorCover());

    shown.window.resize(560, 320);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages.stack()->size() == QSize(560, 320); }));
    // The cover is fitted to the stack's present size, so the stack must have its new size first.
    pages.coverPages();
    EXPECT_EQ(pages.errorCover()->geometry(), QRect(0, 0, 560, 320));
}

TEST(StrategyPages, KeepTheRequestedPictureUntilDropped)
{
    Shown shown;
    StrategyPages& pages = shown.pages;
    // No such picture exists: the key belongs to the request and does not wait for a successful
    // load.
    const ImageRequest request = ImageRequest::fromSource(QStringLiteral(":/no/such/picture.png"));
    pages.loadImage(request);
    EXPECT_EQ(pages.imageKey(), request.cacheKey());
    EXPECT_EQ(pages.imageView()->request().source, request.source);

    pages.drop();
    EXPECT_NE(pages.imageKey(), request.cacheKey());
}
