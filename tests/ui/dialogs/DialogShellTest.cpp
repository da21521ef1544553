/*
 * Checks two helpers of the overlay dialogs: openOver, which looks up a dialog of a given type
 * over a host widget by rule and reach, and DialogShell, which furnishes a panel with a title, a
 * close button and shadows. The lookup test runs a table, building a fresh host for each case and
 * asking it four questions. The shell tests hand over a panel with its look and a close callback,
 * then read back what was made; the first of them also places the parts and clicks.
 */
#include "ui/dialogs/DialogShell.h"
#include "ui/dialogs/OpenOverHost.h"
#include "ui/dialogs/OverlayDialog.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Needs its own Q_OBJECT: without it the class would share its base's meta-object, and a lookup by
// meta-object could not tell it from OtherDialog. The moc include at the end of the file brings in
// the generated code for both.
class Dialog : public OverlayDialog {
    Q_OBJECT
public:
    using OverlayDialog::OverlayDialog;
};

class OtherDialog : public OverlayDialog {
    Q_OBJECT
public:
    using OverlayDialog::OverlayDialog;
};

}

TEST(OpenOverHost, FindsTheHostsOwnDialogOfTheTypeByTheRule)
{
    // Nested is a Dialog one level down, inside a plain widget of the host.
    enum Kind { Shown, Hidden, Other, Nested };
    const struct {
        // Made in this order. The indices below count these entries only; the plain widget around
        // a nested dialog takes none.
        std::vector<Kind> children;
        int any; // the index of the one found, -1 for none
        int visible;
        int anyBelow; // within all descendants
        int visibleBelow;
    } cases[] = {
        {{}, -1, -1, -1, -1},
        {{Hidden}, 0, -1, 0, -1},
        {{Shown}, 0, 0, 0, 0},
        {{Hidden, Shown}, 0, 1, 0, 1},
        {{Shown, Hidden, Shown}, 0, 0, 0, 0},
        {{Other, Shown}, 1, 1, 1, 1},
        {{Nested}, -1, -1, 0, 0},
        // Of any, the host's own child comes first; of those that show, the one made first.
        {{Nested, Shown}, 1, 1, 1, 0},
        {{Hidden, Nested}, 0, -1, 0, 1},
        {{Other, Nested, Hidden}, 2, -1, 2, 1},
    };
    // For {Hidden, Nested}, the host's own child 0 answers Any at either reach, no child answers
    // Visible, and among all descendants Visible finds the nested 1.
    for (const auto& [children, any, visible, anyBelow, visibleBelow] : cases) {
        QWidget host;
        host.resize(400, 300);
        std::vector<QWidget*> made;
        for (Kind kind : children) {
            QWidget* child = nullptr;
            if (kind == Other)
                child = new OtherDialog(&host);
            else if (kind == Nested)
                child = new Dialog(new QWidget(&host));
            else
                child = new Dialog(&host);
            // Set before the host shows: an explicit hide keeps a child hidden when its parent is
            // shown, while the others appear together with the host.
            child->setVisible(kind != Hidden);
            made.push_back(child);
        }
        host.show();
        // Turns a table index into the dialog it stands for, -1 into the null that openOver
        // answers when nothing fits.
        const auto expected = [&](int index) { return index < 0 ? nullptr : made[index]; };
        EXPECT_EQ(openOver<Dialog>(&host, OpenOverRule::Any), expected(any)) << children.size();
        EXPECT_EQ(openOver<Dialog>(&host, OpenOverRule::Visible), expected(visible))
            << children.size();
        EXPECT_EQ(openOver<Dialog>(&host, OpenOverRule::Any, OpenOverReach::Descendants),
                  expected(anyBelow))
            << children.size();
        EXPECT_EQ(openOver<Dialog>(&host, OpenOverRule::Visible, OpenOverReach::Descendants),
                  expected(visibleBelow))
            << children.size();
    }
    EXPECT_EQ(openOver<Dialog>(nullptr, OpenOverRule::Any), nullptr);
}

TEST(DialogShell, FramesTheCardUnderWhatTheDialogAddsAndItsCloseButtonCloses)
{
    QWidget host;
    host.resize(800, 600);
    auto* dialog = new Dialog(&host);
    dialog->setGeometry(host.rect());
    auto* panel = new QWidget(dialog);
    int closes = 0;
    // The shell is given the panel, with the dialog reachable as its parent. The icon path names
    // no resource, yet the button has to exist and take the click.
    const DialogShell shell(panel,
                            {.title = QStringLiteral("邮件"),
                             .titleColour = Qt::white,
                             .titleShadow = DialogShell::Shadow{.colour = Qt::black, .blur = 4},
                             .titlePicture = true,
                             .panelShadow = {.colour = Qt::gray, .blur = 10, .offset = {0, 0}},
                             .closeIcon = QStringLiteral(":/no/such/icon.png"),
                             .flatClose = true},
                            [&closes] { ++closes; });
    // Made after the shell, so it joins the panel's children behind the shell's own parts and
    // stacks above them.
    auto* content = new QWidget(panel);

    EXPECT_TRUE(dialog->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(shell.title()->text(), "邮件");
    ASSERT_NE(shell.titlePicture(), nullptr);
    EXPECT_TRUE(shell.closeButton()->isFlat());
    // Painted in the order made: the picture, the title and the close button lie under the
    // content.
    const QObjectList stacked = panel->children();
    const auto at = [&](const QObject* child) { return stacked.indexOf(child); };
    EXPECT_LT(at(shell.titlePicture()), at(shell.title()));
    EXPECT_LT(at(shell.title()), at(shell.closeButton()));
    EXPECT_LT(at(shell.closeButton()), at(content));
    EXPECT_EQ(panel->graphicsEffect(), shell.panelShadow());
    EXPECT_EQ(shell.panelShadow()->blurRadius(), 10);
    EXPECT_EQ(shell.panelShadow()->offset(), QPointF(0, 0));
    // The cast gives null both for no effect and for one of another kind.
    auto* titleShadow = qobject_cast<QGraphicsDropShadowEffect*>(shell.title()->graphicsEffect());
    ASSERT_NE(titleShadow, nullptr);
    EXPECT_EQ(titleShadow->blurRadius(), 4);

    shell.placePanel({501, 301});
    // The spare room is 800 - 501 = 299 across and 600 - 301 = 299 down; half of it is 149.5,
    // which whole pixels bring to 149.
    EXPECT_EQ(panel->geometry(), QRect(149, 149, 501, 301));
    shell.placeClose({460, 10}, 30, 24);
    EXPECT_EQ(shell.closeButton()->geometry(), QRect(460, 10, 30, 30));
    EXPECT_EQ(shell.closeButton()->iconSize(), QSize(24, 24));

    // The checks up to here read properties and geometry, which hidden widgets have too; the click
    // is made on a window that is really up.
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTest::mouseClick(shell.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

TEST(DialogShell, WithoutATitlePictureOrShadowTheTitleStandsAlone)
{
    // A plain widget that is never shown serves as the dialog, and the optional parts of the look
    // are left out.
    QWidget dialog;
    auto* panel = new QWidget(&dialog);
    const DialogShell shell(panel,
                            {.title = QStringLiteral("添加角色好友"),
                             .titleColour = Qt::black,
                             .panelShadow = {.colour = Qt::gray},
                             .closeIcon = QString()},
                            [] {});
    EXPECT_EQ(shell.titlePicture(), nullptr);
    EXPECT_EQ(shell.title()->graphicsEffect(), nullptr);
    EXPECT_FALSE(shell.closeButton()->isFlat());
    // A shadow the dialog sizes as it lays out starts from Qt's own defaults.
    const QGraphicsDropShadowEffect defaults;
    EXPECT_EQ(shell.panelShadow()->blurRadius(), defaults.blurRadius());
    EXPECT_EQ(shell.panelShadow()->offset(), defaults.offset());
}

#include "DialogShellTest.moc"
