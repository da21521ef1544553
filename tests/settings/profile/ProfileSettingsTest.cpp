#include "settings/profile/ProfileSettingsDialog.h"
#include "settings/profile/ProfileSettingsManager.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using lumiaro::IPreferencesGateway;
using lumiaro::ProfileSettingsDialog;
using lumiaro::ProfileSettingsManager;
using nexo::qz::common::Preferences;
using State = ProfileSettingsManager::State;

namespace {

/// A gateway whose answers the case gives, when it likes.
class HeldGateway : public IPreferencesGateway {
public:
    void fetchPreferences(FetchDone done) override { fetches.append(std::move(done)); }
    void commitPreferences(const QList<Preferences>& items, CommitDone done) override
    {
        commits.append(items);
        commitDone.append(std::move(done));
    }

    QList<FetchDone> fetches;
    QList<QList<Preferences>> commits;
    QList<CommitDone> commitDone;
};

Preferences textModel(const std::string& key, const std::string& value, int candidates,
                      int defaultAt = -1)
{
    Preferences item;
    item.set_key(key);
    item.set_value(value);
    item.set_name("文本模型");
    item.set_set_type(nexo::qz::common::PST_TEXT_MODEL);
    auto* infos = item.mutable_model_infos();
    for (int i = 0; i < candidates; ++i)
        infos->add_infos()->CopyFrom([&] {
            nexo::qz::common::ModelCandidateInfo info;
            info.set_model_id(100 + i);
            info.set_model_name("模型" + std::to_string(i));
            info.set_is_default(i == defaultAt);
            return info;
        }());
    return item;
}

Preferences plain(const std::string& key, const std::string& value, const std::string& name = "")
{
    Preferences item;
    item.set_key(key);
    item.set_value(value);
    item.set_name(name);
    item.set_set_type(nexo::qz::common::PST_CLIENT_SETTING);
    return item;
}

QRadioButton* checkedRadio(QWidget* editor)
{
    for (QRadioButton* radio : editor->findChildren<QRadioButton*>()) {
        if (radio->isChecked())
            return radio;
    }
    return nullptr;
}

}

class ProfileManager : public testing::Test {
protected:
    QWidget host;
    HeldGateway gateway;
    ProfileSettingsManager manager{&gateway, &host};

    void SetUp() override
    {
        host.resize(1000, 700);
        host.show();
    }

    /// Opens in `mode` and answers the fetch with `items`.
    void openWith(const QList<Preferences>& items, int mode = 1)
    {
        manager.open(mode);
        ASSERT_FALSE(gateway.fetches.isEmpty());
        gateway.fetches.takeLast()(true, items, {});
    }
};

TEST_F(ProfileManager, RestoringTheFetchedValueLeavesNothingToSend)
{
    openWith({plain("style", "轻松")});
    ASSERT_EQ(manager.state(), State::Editing);
    manager.onLineEditChanged("style", "严肃");
    EXPECT_EQ(manager.edits().value("style"), "严肃");
    manager.onLineEditChanged("style", "轻松");
    EXPECT_TRUE(manager.edits().isEmpty());
    testing_support::LogCapture log;
    manager.onSaveClicked();
    EXPECT_TRUE(gateway.commits.isEmpty());
    EXPECT_EQ(log.count("commit: 无编辑，直接关闭弹窗（不重启）"), 1);
    EXPECT_EQ(manager.state(), State::Closed);
}

TEST_F(ProfileManager, AcceptsOnlyDigitsAsAModelIdAndNeverChecksAnUntouchedOne)
{
    const struct {
        const char* value;
        bool sent;
    } cases[] = {{" 12 ", true}, {"12a", false}, {"-12", false}, {"  ", false}};
    for (const auto& [value, sent] : cases) {
        gateway.commits.clear();
        openWith({textModel("model", "100", 2), textModel("other", "x", 0)}, 0);
        manager.onOptionChanged("model", value);
        manager.onSaveClicked();
        EXPECT_EQ(!gateway.commits.isEmpty(), sent) << value;
        if (!sent) {
            EXPECT_EQ(manager.dialog()->lastToast(), "模型 ID 必须为数字") << value;
        }
        manager.dialog()->close();
        ASSERT_EQ(manager.state(), State::Closed);
    }
}

TEST_F(ProfileManager, ABlankFreeEntryBlocksSavingEvenWithoutChanges)
{
    openWith({textModel("model", "100", 2)});
    manager.onCustomInputEmptyChanged("model", true);
    manager.onSaveClicked();
    EXPECT_EQ(manager.dialog()->lastToast(), "请输入模型 ID");
    EXPECT_EQ(manager.state(), State::Editing);
}

TEST_F(ProfileManager, AFailedCommitKeepsTheEditsForTheNextSave)
{
    openWith({textModel("model", "100", 2)});
    manager.onOptionChanged("model", "101");
    manager.onSaveClicked();
    ASSERT_EQ(manager.state(), State::Saving);
    EXPECT_FALSE(manager.dialog()->saveButton()->isEnabled());
    gateway.commitDone.takeLast()(false, "biz_error");
    EXPECT_EQ(manager.state(), State::Editing);
    EXPECT_TRUE(manager.dialog()->saveButton()->isEnabled());
    EXPECT_EQ(manager.dialog()->lastToast(), "保存失败，请重试");
    manager.onSaveClicked();
    ASSERT_EQ(gateway.commits.size(), 2);
    EXPECT_EQ(gateway.commits[1].at(0).value(), "101");
    EXPECT_FALSE(gateway.commits[1].at(0).has_model_infos());
    gateway.commitDone.takeLast()(true, {});
    EXPECT_EQ(manager.state(), State::Closed);
}

TEST_F(ProfileManager, OpeningWhileBusyDoesNothing)
{
    manager.open(0);
    ProfileSettingsDialog* first = manager.dialog();
    testing_support::LogCapture log;
    manager.open(1);
    EXPECT_EQ(log.count("open: skipped, state=1 mode=1"), 1);
    EXPECT_EQ(manager.dialog(), first);
    EXPECT_EQ(gateway.fetches.size(), 1);
}

TEST_F(ProfileManager, AnAnswerOfAnEarlierOpeningIsDropped)
{
    manager.open(0);
    manager.dialog()->close();
    ASSERT_EQ(manager.state(), State::Closed);
    manager.open(0);
    ASSERT_EQ(gateway.fetches.size(), 2);
    // The first fetch answers late, while the second is still on its way.
    gateway.fetches.takeFirst()(true, {plain("stale", "1")}, {});
    EXPECT_EQ(manager.state(), State::Loading);
    EXPECT_EQ(manager.dialog()->currentPage(), ProfileSettingsDialog::kLoadingPage);
    gateway.fetches.takeFirst()(true, {}, {});
    EXPECT_EQ(manager.state(), State::Empty);
}

TEST_F(ProfileManager, AnswersAfterClosingLeaveItClosed)
{
    openWith({textModel("model", "100", 2)});
    manager.onOptionChanged("model", "101");
    manager.onSaveClicked();
    QTest::keyClick(manager.dialog(), Qt::Key_Escape);
    ASSERT_EQ(manager.state(), State::Closed);
    gateway.commitDone.takeLast()(false, "network_timeout");
    EXPECT_EQ(manager.state(), State::Closed);
    manager.open(0);
    EXPECT_EQ(manager.state(), State::Loading);
}

TEST_F(ProfileManager, EscapeClosesTheDialogEvenWhenTheOpenerTookTheKeyboardBack)
{
    // The chat input opens the dialog with a typed command and then focuses itself again.
    QLineEdit input(&host);
    input.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    manager.open(0);
    input.setFocus();
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() != &input; },
                                std::chrono::seconds(5)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(manager.state(), State::Closed);
}

TEST_F(ProfileManager, EscapeInAFieldClosesTheDialogUnlessAnInputMethodComposesThere)
{
    openWith({plain("style", "轻松"), plain("tone", "温柔")});
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    auto* edit = manager.dialog()->editorOf("style")->findChild<QLineEdit*>("profileItemValueEdit");
    ASSERT_TRUE(edit);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("x"));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(),
              manager.dialog()->editorOf("tone")->findChild<QLineEdit*>("profileItemValueEdit"));
    edit->setFocus();
    QInputMethodEvent composing(QStringLiteral("yan"), {});
    QCoreApplication::sendEvent(edit, &composing);

    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(manager.state(), State::Editing) << "the key cancels the composition only";
    EXPECT_EQ(manager.edits().value("style"), "轻松x");

    QInputMethodEvent cancelled;
    QCoreApplication::sendEvent(edit, &cancelled);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(manager.state(), State::Closed);
}

TEST_F(ProfileManager, AFailedFetchOffersARetry)
{
    manager.open(0);
    gateway.fetches.takeLast()(false, {}, "network_timeout");
    ASSERT_EQ(manager.state(), State::LoadFailed);
    ProfileSettingsDialog* dialog = manager.dialog();
    EXPECT_EQ(dialog->currentPage(), ProfileSettingsDialog::kFailurePage);
    EXPECT_FALSE(dialog->retryButton()->isHidden());
    dialog->retryButton()->click();
    EXPECT_EQ(manager.state(), State::Loading);
    EXPECT_EQ(gateway.fetches.size(), 1);
}

class ProfileDialog : public testing::Test {
protected:
    QWidget host;
    void SetUp() override
    {
        host.resize(1000, 700);
        host.show();
    }
};

TEST_F(ProfileDialog, SizesARowByItsCandidates)
{
    using Delegate = ProfileSettingsDialog::EditorDelegate;
    const int model = nexo::qz::common::PST_TEXT_MODEL;
    const int client = nexo::qz::common::PST_CLIENT_SETTING;
    EXPECT_EQ(Delegate::rowHeight(model, 5, false), 124);
    EXPECT_EQ(Delegate::rowHeight(model, 5, true), 160);
    EXPECT_EQ(Delegate::rowHeight(model, 0, true), 70);
    EXPECT_EQ(Delegate::rowHeight(model, 0, false), 74);
    EXPECT_EQ(Delegate::rowHeight(client, 0, true), 74);
}

TEST_F(ProfileDialog, AnUnmatchedModelIsAFreeEntryInEditModeAndTheDefaultInChooseMode)
{
    for (const int mode : {1, 0}) {
        auto* dialog = new ProfileSettingsDialog(&host, mode);
        dialog->show();
        dialog->setItems({textModel("model", "777", 3, 1)});
        QWidget* editor = dialog->editorOf("model");
        ASSERT_NE(editor, nullptr);
        QRadioButton* checked = checkedRadio(editor);
        ASSERT_NE(checked, nullptr) << mode;
        if (mode == 1) {
            EXPECT_EQ(checked->text(), "自定义");
            EXPECT_EQ(editor->findChild<QLineEdit*>("profileItemCustomEdit")->text(), "777");
        } else {
            EXPECT_EQ(checked->property("modelId").toInt(), 101);
            EXPECT_EQ(editor->findChild<QLineEdit*>("profileItemCustomEdit"), nullptr);
        }
        dialog->close();
    }
}

TEST_F(ProfileDialog, TypingAFreeIdChoosesItAndABlankOneFallsBackToTheFetchedValue)
{
    auto* dialog = new ProfileSettingsDialog(&host, 1);
    dialog->show();
    dialog->setItems({textModel("model", "100", 2)});
    QSignalSpy options(dialog, &ProfileSettingsDialog::optionChanged);
    QSignalSpy blanks(dialog, &ProfileSettingsDialog::customInputEmptyChanged);
    QWidget* editor = dialog->editorOf("model");
    auto* edit = editor->findChild<QLineEdit*>("profileItemCustomEdit");
    QTest::keyClicks(edit, "5");
    EXPECT_TRUE(editor->findChild<QRadioButton*>("profileItemCustomRadio")->isChecked());
    ASSERT_FALSE(options.isEmpty());
    EXPECT_EQ(options.last().at(1).toString(), "5");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(options.last().at(1).toString(), "100");
    EXPECT_TRUE(blanks.last().at(1).toBool());

    // A model update while the user types keeps what they typed.
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, "9");
    dialog->setRowValue("model", "101");
    EXPECT_EQ(edit->text(), "9");
    EXPECT_TRUE(editor->findChild<QRadioButton*>("profileItemCustomRadio")->isChecked());
    dialog->close();
}

TEST_F(ProfileDialog, ShowsTheKeyOfANamelessPreferenceAndRefusesCandidatesItDoesNotHave)
{
    auto* dialog = new ProfileSettingsDialog(&host, 0);
    dialog->show();
    dialog->setItems({plain("reply_style", "轻松"), textModel("model", "100", 0)});
    EXPECT_EQ(dialog->editorOf("reply_style")->findChild<QLabel*>("profileItemKeyLabel")->text(),
              "reply_style");
    auto* fallback = dialog->editorOf("model")->findChild<QLabel*>("profileItemValueFallback");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->text(), "候选加载失败");
    dialog->close();
}
