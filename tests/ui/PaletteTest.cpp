/*
 * Checks the widgets' colours, radii and style sheets against the values in the art's Python
 * modules, the names that QML scenes read, and what Qt paints or resolves from a sheet. The
 * palette tests run python3 or scan the source folder, so they need these at run time. The sheet
 * tests put a built sheet on a real widget, then read its palette once polished or grab it and
 * compare single pixels. Those on hover move the desktop's own pointer, so they need an exposed
 * window and may find the pointer where an earlier case left it.
 */
#include "ui/style/Palette.h"
#include "support/BuildFolders.h"
#include "support/desktop/RealPointer.h"
#include "ui/style/StyleSheet.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

/// Every colour and radius of the art's palette by its name there, as the art's own Python
/// reads them.
constexpr const char* kDumpArtPalette = R"(
import json, sys
sys.path.insert(0, sys.argv[1])
import palette

def is_colour(value):
    return isinstance(value, tuple) and len(value) == 4 and all(isinstance(p, int) for p in value)

out = {name: value for name, value in vars(palette).items()
       if name.isupper() and (is_colour(value) or name.startswith("RADIUS"))}
for group, parts in (("TONES", ("top", "bottom", "text")), ("PANELS", ("top", "bottom", "border"))):
    for key, values in getattr(palette, group).items():
        out.update({f"{group}.{key}.{part}": v for part, v in zip(parts, values)})
print(json.dumps(out))
)";

// Only reports a failure, since a function with a return value cannot use ASSERT; output that is
// not JSON then gives an empty object, which the caller has to check.
QJsonObject artPalette()
{
    QProcess python;
    // -B keeps Python from writing its byte code into the source folder, whose path the script
    // finds as sys.argv[1].
    python.start("python3",
                 {"-B", "-c", kDumpArtPalette,
                  QString::fromStdString((test::sourceFolder() / "tools/art").string())});
    EXPECT_TRUE(python.waitForFinished(30000)) << python.errorString().toStdString();
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A missing name gives an empty array and so an invalid colour, which equals no valid one: a name
// that the art lacks fails the comparison. [255, 159, 67, 255] becomes an opaque #FF9F43.
QColor colourOf(const QJsonValue& value)
{
    const QJsonArray parts = value.toArray();
    return parts.size() == 4
               ? QColor(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt())
               : QColor();
}

/// Shows the button and rests the desktop's pointer on it, so that it is hovered as a user's
/// pointer hovers it.
void hover(QPushButton& button)
{
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    // A button shows its hover state once the pointer moves over it; one that appears under a
    // pointer at rest stays plain. The pointer may rest on this very spot from an earlier case,
    // so it comes in with a move inside the button.
    const QPoint centre = button.mapToGlobal(button.rect().center());
    RealPointer pointer;
    pointer.moveTo(centre - QPoint(2, 2));
    pointer.moveTo(centre);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.underMouse(); }));
}

QColor centreOf(QPushButton& button)
{
    const QImage picture = button.grab().toImage();
    // Measured on the picture, which has more pixels than the widget where the device pixel ratio
    // is above 1.
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

/// Shows `area` styled with `bar`, over content ten times its height so that its vertical bar
/// shows; false when it is not exposed.
bool showTallScrollArea(QScrollArea& area, const StyleSheet::ScrollBarLook& bar)
{
    area.setStyleSheet(StyleSheet::scrollArea(bar));
    // The area takes ownership in setWidget() and deletes the content with itself.
    auto* content = new QWidget;
    content->setFixedSize(100, 2000);
    area.setWidget(content);
    area.resize(120, 200);
    area.show();
    return QTest::qWaitForWindowExposed(&area);
}

}

TEST(Palette, TheWidgetsPaintWithTheArtsOwnValues)
{
    const QJsonObject art = artPalette();
    ASSERT_FALSE(art.isEmpty());
    int radii = 0;
    for (const auto& [name, pixels] : Radius::kEntries) {
        const QString key = QString::fromLatin1(name.data(), qsizetype(name.size()));
        // -1 is what a name that is missing in the art gives, so it cannot pass for a radius of 0.
        EXPECT_EQ(art.value(key).toInt(-1), pixels) << key.toStdString();
        ++radii;
    }
    for (const auto& [name, colour] : Palette::kEntries) {
        const QString key = QString::fromLatin1(name.data(), qsizetype(name.size()));
        EXPECT_EQ(colourOf(art.value(key)), colour) << key.toStdString();
    }
    // With the widgets' entries found in the art above, equal counts leave no name of the art
    // over.
    EXPECT_EQ(qsizetype(Palette::kEntries.size() + radii), art.size())
        << "a colour or radius of the art's palette is missing from the widgets' palette";
}

TEST(Palette, EveryColourThatAQmlSceneReadsHasItsNameThere)
{
    const QVariantMap colours = Palette::sceneColours();
    // Takes ink out of "colours.ink"; the word boundary leaves out names that merely end in
    // colours.
    const QRegularExpression read(QStringLiteral(R"(\bcolours\.(\w+))"));
    QStringList names;
    QDirIterator files(QString::fromStdString((test::sourceFolder() / "src").string()), {"*.qml"},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        for (const QRegularExpressionMatch& match :
             read.globalMatch(QString::fromUtf8(file.readAll()))) {
            names << match.captured(1);
            EXPECT_EQ(colours.value(match.captured(1)).metaType(), QMetaType::fromType<QColor>())
                << file.fileName().toStdString() << ": " << match.captured(1).toStdString();
        }
    }
    // Counts repeated reads too, so it comes before the duplicates are removed; it fails if the
    // pattern no longer matches how the scenes name their colours.
    EXPECT_GE(names.size(), 20) << "the scenes read their colours elsewhere";
    names.removeDuplicates();
    // The names read are known to the map by now, so once duplicates are gone a higher count on
    // its side means an entry that no scene reads.
    EXPECT_EQ(names.size(), colours.size()) << "a scene colour that no scene reads";
}

TEST(Palette, ASheetReadsEachColourExactlyWithItsOpacity)
{
    // Alpha 1 is the smallest step above clear, where an opacity rounded on its way through the
    // sheet would be lost first.
    for (const QColor& colour : {Palette::kInk, Palette::kShadeFaint, Palette::kInkWarmSoft,
                                 Palette::withAlpha(Palette::kWhite, 1), Palette::kClear}) {
        QLabel label;
        label.setStyleSheet(StyleSheet::label(colour));
        // The sheet reaches the label's palette when it is polished, which otherwise waits until
        // it is shown.
        label.ensurePolished();
        EXPECT_EQ(label.palette().color(QPalette::WindowText), colour)
            << StyleSheet::colour(colour).toStdString();
    }
}

TEST(ButtonSheet, PaintsEachStateInItsOwnColours)
{
    // Hover and pressed name no text colour; the text checked below comes from the normal state,
    // and from the disabled one for its group.
    const StyleSheet::ButtonStates states{
        .normal = {.background = Palette::kOrange, .text = Palette::kWhite},
        .hover = {.background = Palette::kOrangeHover},
        .pressed = {.background = Palette::kOrangePressed},
        .disabled = {.background = Palette::kQuietPressed, .text = Palette::kInkHint}};
    const struct {
        const char* state;
        void (*enter)(QPushButton&);
        QColor background;
    } cases[] = {
        {"normal", [](QPushButton&) {}, Palette::kOrange},
        {"hover", hover, Palette::kOrangeHover},
        {"pressed", [](QPushButton& b) { b.setDown(true); }, Palette::kOrangePressed},
        {"pressed under the pointer",
         [](QPushButton& b) {
             // The hover and the pressed rule both match now. Between equally specific rules the
             // later one in the sheet wins, so this case guards the order in which buttonSheet()
             // writes them.
             hover(b);
             b.setDown(true);
         },
         Palette::kOrangePressed},
        {"disabled", [](QPushButton& b) { b.setEnabled(false); }, Palette::kQuietPressed},
    };
    for (const auto& [state, enter, background] : cases) {
        // New for each case, so that no state carries over, and without text, so that its centre
        // shows the ground alone.
        QPushButton button;
        button.setStyleSheet(StyleSheet::buttonSheet("QPushButton", states, "border: none;"));
        button.resize(60, 30);
        enter(button);
        EXPECT_EQ(centreOf(button), background) << state;
        EXPECT_EQ(button.palette().color(QPalette::Active, QPalette::ButtonText), Palette::kWhite)
            << state;
        EXPECT_EQ(button.palette().color(QPalette::Disabled, QPalette::ButtonText),
                  Palette::kInkHint)
            << state;
    }
}

TEST(ButtonSheet, StretchesEachStatesPictureOverTheButton)
{
    // Must outlive the button, whose sheet names the pictures by path.
    const QTemporaryDir folder;
    const auto picture = [&](const char* name, const QColor& colour) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    };
    const StyleSheet::ButtonStates states{
        .normal = {.picture = picture("normal.png", Palette::kMint)},
        .hover = {.picture = picture("hover.png", Palette::kSky)}};

    QPushButton button;
    button.setStyleSheet(StyleSheet::buttonSheet("QPushButton", states, "border: none;"));
    button.resize(60, 30);
    // At its own size from the top left corner, a picture of 8 × 8 would not reach the centre at
    // (30, 15).
    EXPECT_EQ(centreOf(button), Palette::kMint);
    hover(button);
    EXPECT_EQ(centreOf(button), Palette::kSky);
}

TEST(StyleSheetColours, EachNameTakesItsColourAndALongerNameIsNotTakenForAShorterOne)
{
    // @rim is the start of @rimHover: replaced as plain text, the longer name would turn into
    // #E0D6CCHover. A name without a colour stays as written.
    const QString sheet = StyleSheet::withColours(
        "QLabel { color: @text; border: 1px solid @rim; } QLabel:hover { border-color: @rimHover; "
        "background: @rimHover; } QLabel#mail { color: @unknown; }",
        {{"rim", Palette::kQuietRim},
         {"rimHover", Palette::kOrange},
         {"text", Palette::withAlpha(Palette::kInk, 204)}});
    // An opaque colour takes six digits; one with an opacity puts it first, 204 being CC.
    EXPECT_EQ(sheet.toStdString(),
              "QLabel { color: #CC333333; border: 1px solid #E0D6CC; } QLabel:hover { "
              "border-color: #FF9F43; background: #FF9F43; } QLabel#mail { color: @unknown; }");
}

TEST(StyleSheetColours, AnOpacityWrittenAsAFractionIsNamedWithTheValueASheetReadsFromIt)
{
    // The screens' palette names opacities that sheets gave as fractions by the whole step the
    // sheet took from them; each must be the very step, or the screen changes.
    QProcess python;
    python.start("python3",
                 {"-B", "-c",
                  "import sys; sys.path.insert(0, sys.argv[1]); import screen_palette as S;"
                  "print(' '.join(str(S.sheet_alpha(i / 100)) for i in range(101)))",
                  QString::fromStdString((test::sourceFolder() / "tools/art").string())});
    ASSERT_TRUE(python.waitForFinished(30000)) << python.errorString().toStdString();
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The last number still has the line end of print behind it, which toInt() skips as white
    // space.
    const QStringList steps = QString::fromLatin1(python.readAllStandardOutput()).split(' ');
    ASSERT_EQ(steps.size(), 101);
    for (int hundredths = 0; hundredths <= 100; ++hundredths) {
        QLabel label;
        label.setStyleSheet(
            QStringLiteral("color: rgba(0, 0, 0, %1);").arg(hundredths / 100.0, 0, 'f', 2));
        label.ensurePolished();
        EXPECT_EQ(label.palette().color(QPalette::WindowText).alpha(), steps[hundredths].toInt())
            << hundredths << " hundredths";
    }
}

TEST(StyleSheetColours, TheRgbaFormReadsBackExactlyAtEveryOpacity)
{
    // 1 is the delicate one: read as a fraction it would mean full opacity, so rgba() has to write
    // it in a form that is read as one step of 255.
    for (const int alpha : {0, 1, 2, 153, 254, 255}) {
        const QColor colour(12, 34, 56, alpha);
        QLabel label;
        label.setStyleSheet("color: " + StyleSheet::rgba(colour) + ";");
        label.ensurePolished();
        EXPECT_EQ(label.palette().color(QPalette::WindowText), colour)
            << StyleSheet::rgba(colour).toStdString();
    }
    EXPECT_EQ(StyleSheet::rgba(Palette::withAlpha(Palette::kWhite, 153)).toStdString(),
              "rgba(255, 255, 255, 153)");
}

namespace {

QColor pixelOf(QWidget& widget, QPoint at)
{
    // The point counts pixels of the grabbed picture, which are the widget's own coordinates at a
    // device pixel ratio of 1.
    return widget.grab().toImage().pixelColor(at);
}

}

TEST(StyleSheetBuilders, AFillOrACardPaintsOnlyTheWidgetItNamesAndACardRoundsItsCorners)
{
    const QString named = StyleSheet::fill(Palette::kSky, "QWidget#named");
    const struct {
        const char* what;
        QString sheet;
        const char* objectName;
        QColor centre;
        bool filled;
    } cases[] = {
        {"a whole sheet", StyleSheet::fill(Palette::kMint), "any", Palette::kMint, true},
        {"the widget it names", named, "named", Palette::kSky, true},
        {"another widget", named, "other", Palette::kSky, false},
        {"a card", StyleSheet::card(Palette::kOrange, 12, "QWidget#named"), "named",
         Palette::kOrange, true},
    };
    for (const auto& [what, sheet, objectName, centre, filled] : cases) {
        QWidget widget;
        widget.setObjectName(QString::fromLatin1(objectName));
        widget.setAttribute(Qt::WA_StyledBackground);
        widget.setStyleSheet(sheet);
        widget.resize(60, 40);
        // Compared as a truth value, so one line checks that a named widget takes the colour and
        // that another one does not.
        EXPECT_EQ(pixelOf(widget, {30, 20}) == centre, filled) << what;
    }
    // A window paints its whole ground in its sheet's colour, so the card lies inside one.
    QWidget window;
    window.resize(80, 60);
    auto* card = new QWidget(&window);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(StyleSheet::card(Palette::kOrange, 12));
    card->setGeometry(10, 10, 60, 40);
    EXPECT_EQ(pixelOf(window, {40, 30}), Palette::kOrange);
    // (10, 10) is the card's own top left corner, which the radius of 12 cuts away, while (40, 30)
    // above is its centre.
    EXPECT_NE(pixelOf(window, {10, 10}), Palette::kOrange);
}

TEST(StyleSheetBuilders, AFramelessOrBareButtonPaintsNeitherFrameNorGroundOfItsOwn)
{
    const struct {
        const char* what;
        QString sheet;
    } cases[] = {
        {"frameless, by its selector", StyleSheet::frameless("QPushButton")},
        {"frameless, the whole sheet", StyleSheet::frameless()},
        {"bare", StyleSheet::bareButton()},
        {"a picture to its edges", StyleSheet::flushPictureButton()},
    };
    for (const auto& [what, sheet] : cases) {
        QWidget window;
        // The ground comes from the palette, since a sheet on the window would also reach the
        // button inside.
        QPalette ground = window.palette();
        ground.setColor(QPalette::Window, Palette::kMint);
        window.setPalette(ground);
        window.setAutoFillBackground(true);
        window.resize(80, 60);
        auto* button = new QPushButton(&window);
        button->setGeometry(10, 10, 60, 40);
        // Unstyled, the button draws its frame and its face over the window's ground.
        const QPoint edges[] = {{10, 10}, {40, 10}, {69, 30}, {40, 49}, {40, 30}};
        // Without this, points at which a plain button shows nothing would let any sheet pass.
        EXPECT_TRUE(std::ranges::any_of(edges, [&](QPoint at) {
            return pixelOf(window, at) != Palette::kMint;
        })) << what;
        button->setStyleSheet(sheet);
        for (const QPoint at : edges)
            EXPECT_EQ(pixelOf(window, at), Palette::kMint)
                << what << " at " << at.x() << "," << at.y();
    }
}

TEST(StyleSheetBuilders, ALabelTakesItsColourAndItsSize)
{
    const struct {
        const char* what;
        QString sheet;
        int pixelSize;
    } cases[] = {
        {"sized", StyleSheet::label(Palette::kInkMuted, 17), 17},
        {"frameless", StyleSheet::framelessLabel(Palette::kInkMuted), -1},
    };
    for (const auto& [what, sheet, pixelSize] : cases) {
        QLabel label;
        label.setStyleSheet(sheet);
        label.ensurePolished();
        EXPECT_EQ(label.palette().color(QPalette::WindowText), Palette::kInkMuted) << what;
        if (pixelSize > 0) {
            EXPECT_EQ(label.font().pixelSize(), pixelSize) << what;
        }
    }
}

TEST(StyleSheetBuilders, AScrollAreasBarIsAsWideAsAskedAndPaintsItsHandle)
{
    QScrollArea area;
    ASSERT_TRUE(showTallScrollArea(
        area, {.handle = Palette::kOrange, .width = 8, .handleRadius = 4, .handleMinHeight = 30}));
    QScrollBar* bar = area.verticalScrollBar();
    EXPECT_EQ(bar->width(), 8);
    // 200 of 2000 are in view, so the handle would be about 20 high and the minimum of 30 takes
    // over. At the top it reaches down to about 30, with its middle at 15, and 4 is the middle of
    // the bar's 8.
    EXPECT_EQ(pixelOf(*bar, {4, 15}), Palette::kOrange);
}

TEST(StyleSheetBuilders, AScrollAreasHandleTakesItsHoverColourOnlyUnderThePointer)
{
    QScrollArea area;
    ASSERT_TRUE(showTallScrollArea(area, {.handle = Palette::kOrange,
                                          .width = 8,
                                          .handleRadius = 4,
                                          .handleMinHeight = 30,
                                          .handleHover = Palette::kInk}));
    QScrollBar* bar = area.verticalScrollBar();
    EXPECT_EQ(pixelOf(*bar, {4, 15}), Palette::kOrange);
    // The pointer may rest on this very spot from an earlier case, so it comes in with a move.
    const QPoint onHandle = bar->mapToGlobal(QPoint(4, 15));
    RealPointer pointer;
    // 3 above the target is still on the handle, so the second move happens within the bar.
    pointer.moveTo(onHandle - QPoint(0, 3));
    pointer.moveTo(onHandle);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pixelOf(*bar, {4, 15}) == Palette::kInk; }));
}

TEST(StyleSheetBuilders, AHiddenBarTakesNoRoomEitherWayAndLeavesTheViewportTheWholeArea)
{
    QScrollArea area;
    // Forced on, so that a size of 0 comes from the hidden look and not from a bar that Qt left
    // out.
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // hidden has to win over the width of 8 given beside it.
    ASSERT_TRUE(showTallScrollArea(area, {.handle = Palette::kOrange,
                                          .width = 8,
                                          .handleRadius = 4,
                                          .handleMinHeight = 30,
                                          .hidden = true}));
    EXPECT_EQ(area.verticalScrollBar()->width(), 0);
    EXPECT_EQ(area.horizontalScrollBar()->height(), 0);
    EXPECT_EQ(area.viewport()->size(), area.size());
}
