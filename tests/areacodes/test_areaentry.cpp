/*
 * Drives the area-code entry the way an operator does: text goes into the code field, the field is
 * left, and the field, city, remembered code and caption are compared with what the lookup should
 * give. A text matching one row is accepted at once, several matches open the picker, none brings
 * a warning, and an empty field returns to the default caption. Tests that expect the picker arm
 * whenModal before the step that opens it, because that step returns only when the picker has
 * closed.
 */
#include "AreaFixture.h"

#include "common/Prompt.h"

#include <QtTest>

class TestAreaEntry : public QObject {
    Q_OBJECT

    std::unique_ptr<AreaFixture> f;

    AreaCodeEntry& entry() { return *f->entry; }
    // The operator types text into the field and leaves it.
    void typeAndLeave(const QString& text) {
        // setText moves no focus, so the leave handler is called directly; most lookups can
        // therefore run without a shown or active window.
        entry().CodeID->setText(text);
        entry().CodeIDExit();
    }

private slots:
    // Qt Test calls init before each test function and again for each data row, so no accepted
    // code or caption carries over inside the fixture.
    void init() { f = std::make_unique<AreaFixture>(); }
    void cleanup() {
        VERIFY_PROMPTS_USED();
        // The fixture declares window after folder, debug and caption, so the window and the entry
        // in it are destroyed first, while the objects the entry refers to still exist.
        f.reset();
    }

    // The search is for "010" anywhere in code or city; 0755 does not contain it, so one row is
    // left and no picker opens.
    void singleMatchByCode() {
        typeAndLeave("010");
        QCOMPARE(entry().CodeID->text(), QStringLiteral("010"));
        QCOMPARE(entry().Tagname->text(), QStringLiteral("北京"));
        QCOMPARE(entry().rememberedCode(), QStringLiteral("010"));
        QCOMPARE(entry().CodeID->toolTip(), QStringLiteral("010"));
        QCOMPARE(f->caption, QStringLiteral("直拨010-95105105"));
        QVERIFY(Prompt::Test::shown().isEmpty());
    }

    // The next start shows the code accepted last, with its city and caption; emptied, none; a code the table no
    // longer holds is not brought back.
    void lastCodeIsShownAtTheNextStart_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("deleted"); // the table lost the code before the next start
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("caption");
        QTest::newRow("a code") << "深圳" << false << "0755" << "深圳" << "直拨0755-95105105";
        QTest::newRow("emptied") << "" << false << "" << "" << "直拨95105105";
        QTest::newRow("no longer in the table") << "010" << true << "" << "" << "直拨95105105";
    }
    void lastCodeIsShownAtTheNextStart() {
        QFETCH(QString, typed);
        QFETCH(bool, deleted);
        QFETCH(QString, code);
        QFETCH(QString, city);
        QFETCH(QString, caption);
        // Accepting 010 first gives each row something to replace: without it, the "emptied" row
        // would pass even if emptying the field stored nothing.
        typeAndLeave(QStringLiteral("010"));
        typeAndLeave(typed);
        // Deletes by CodeID, so a row with deleted set must type a code; a city name there would
        // delete nothing.
        if (deleted) f->folder.exec("delete from _AreaNumber where CodeID='" + typed + "'");

        // Starts at the default caption, so the rows that bring no code back hold whether or not
        // the callback is called.
        QString nextCaption = QStringLiteral("直拨95105105");
        // This second entry stands for the next start while the first one still exists, so the
        // code has to be stored when the field is left, not when the entry is destroyed.
        AreaCodeEntry next([&](const QString& c) { nextCaption = c; }, &f->debug);
        next.restoreLastCode();
        QCOMPARE(next.CodeID->text(), code);
        QCOMPARE(next.Tagname->text(), city);
        QCOMPARE(next.rememberedCode(), code);
        QCOMPARE(nextCaption, caption);
    }

    void singleMatchByCity() {
        // The blanks around the city do not spoil the match, and the field ends up with the code
        // rather than the typed text.
        typeAndLeave(" 深圳 ");
        QCOMPARE(entry().CodeID->text(), QStringLiteral("0755"));
        QCOMPARE(entry().Tagname->text(), QStringLiteral("深圳"));
        QCOMPARE(f->caption, QStringLiteral("直拨0755-95105105"));
    }

    void patternCharactersKeepTheirMeaning() {
        typeAndLeave("0_5"); // "_" stands for any one character: only 0755 has 0, something, 5
        QCOMPARE(entry().CodeID->text(), QStringLiteral("0755"));
    }

    // Real key presses need an active window and a focused field. Return has to both run the
    // lookup and pass the focus to the city field.
    void enterMovesOnAndLooksUp() {
        f->window.show();
        QVERIFY(QTest::qWaitForWindowActive(&f->window));
        entry().CodeID->setFocus();
        QTRY_VERIFY(entry().CodeID->hasFocus());
        QTest::keyClicks(entry().CodeID, "010");
        QTest::keyClick(entry().CodeID, Qt::Key_Return);
        QTRY_COMPARE(entry().Tagname->text(), QStringLiteral("北京"));
        QCOMPARE(f->caption, QStringLiteral("直拨010-95105105"));
        QVERIFY(entry().Tagname->hasFocus());
    }

    // Here the lookup is started by the focus leaving the field, not by a direct call. The warning
    // must then bring the focus back and select the whole text, so that the next key replaces it.
    void tabbingAwayWithNoMatchComesBack() {
        f->window.show();
        QVERIFY(QTest::qWaitForWindowActive(&f->window));
        entry().CodeID->setFocus();
        QTRY_VERIFY(entry().CodeID->hasFocus());
        QTest::keyClicks(entry().CodeID, "999");
        QTest::keyClick(entry().CodeID, Qt::Key_Tab);
        QTRY_COMPARE(Prompt::Test::texts(), QStringList{QStringLiteral("没有符合条件的数据")});
        QTRY_VERIFY(entry().CodeID->hasFocus());
        QTRY_COMPARE(entry().CodeID->selectedText(), QStringLiteral("999"));
        QCOMPARE(f->caption, QStringLiteral("直拨95105105"));
    }

    void severalMatchesOpenThePicker() {
        // Stays -1 when the picker never opens, which sets that case apart from an empty list.
        int rows = -1;
        QString query;
        // A failing QCOMPARE in here only leaves the lambda; whenModal then rejects the picker, so
        // typeAndLeave still returns and the test goes on to its own checks.
        whenModal<TfrmSelectFrom>([&](TfrmSelectFrom& picker) {
            rows = picker.RzListView->topLevelItemCount();
            query = picker.currentQuery();
            const auto found = picker.RzListView->findItems("0755", Qt::MatchExactly, 0);
            QCOMPARE(found.size(), 1);
            found.first()->setSelected(true);
            picker.Selected->click();
        });
        // Both 010 and 0755 contain "0", so the entry cannot choose by itself.
        typeAndLeave("0");
        QCOMPARE(rows, 2);
        QCOMPARE(query, QStringLiteral("select * from _AreaNumber\nwhere CodeID like '%0%'\nor Tagname like '%0%'"));
        QCOMPARE(entry().CodeID->text(), QStringLiteral("0755"));
        QCOMPARE(entry().Tagname->text(), QStringLiteral("深圳"));
        QCOMPARE(entry().rememberedCode(), QStringLiteral("0755"));
        QCOMPARE(f->caption, QStringLiteral("直拨0755-95105105"));
    }

    // The ambiguous "0" was never accepted, so cancelling the picker puts back 010, the code still
    // remembered.
    void cancellingSeveralMatchesRestoresTheAcceptedCode() {
        typeAndLeave("010");
        whenModal<TfrmSelectFrom>([](TfrmSelectFrom& picker) { picker.Cancel->click(); });
        typeAndLeave("0");
        QCOMPARE(entry().CodeID->text(), QStringLiteral("010"));
        QCOMPARE(entry().rememberedCode(), QStringLiteral("010"));
        QCOMPARE(f->caption, QStringLiteral("直拨010-95105105"));
    }

    void noMatchWarnsAndKeepsTheText() {
        typeAndLeave("010");
        f->window.show();
        QVERIFY(QTest::qWaitForWindowActive(&f->window));
        // The focus is moved away first, so finding it on the code field afterwards shows that the
        // warning brought it back.
        f->next->setFocus();
        typeAndLeave("999");
        QCOMPARE(Prompt::Test::texts(), QStringList{QStringLiteral("没有符合条件的数据")});
        QCOMPARE(Prompt::Test::shown().first().icon, Prompt::Icon::Warning);
        QCOMPARE(Prompt::Test::shown().first().title, QStringLiteral("提示"));
        // The rejected text stays for correction while city, remembered code and caption still
        // belong to 010; field and remembered code differ until the next accepted lookup.
        QCOMPARE(entry().CodeID->text(), QStringLiteral("999"));
        QCOMPARE(entry().CodeID->selectedText(), QStringLiteral("999"));
        QTRY_VERIFY(entry().CodeID->hasFocus());
        QCOMPARE(entry().Tagname->text(), QStringLiteral("北京"));
        QCOMPARE(entry().rememberedCode(), QStringLiteral("010"));
        QCOMPARE(f->caption, QStringLiteral("直拨010-95105105"));
    }

    void emptyFieldGivesTheDefaultCaption_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        // Blanks, a tab and the character U+0001 together count as empty. The blank after \x01
        // also ends the hex escape.
        QTest::newRow("blanks and control characters") << QStringLiteral(" \t\x01 ");
    }
    void emptyFieldGivesTheDefaultCaption() {
        QFETCH(QString, text);
        typeAndLeave("010");
        typeAndLeave(text);
        QCOMPARE(entry().CodeID->text(), QString());
        QCOMPARE(entry().Tagname->text(), QString());
        QCOMPARE(f->caption, QStringLiteral("直拨95105105"));
    }

    // The memo serves as a lookup counter: each lookup adds its query text there, so an unchanged
    // line count means that no query ran. The memo has to be visible, as a hidden one records
    // nothing.
    void unchangedCodeRunsNoLookup() {
        f->debug.setVisible(true);
        typeAndLeave("010");
        const int lines = f->debug.lines().size();
        QCOMPARE(f->debug.lines().last(), QStringLiteral("or Tagname like '%010%'"));
        typeAndLeave("010");
        QCOMPARE(f->debug.lines().size(), lines);
        QCOMPARE(entry().Tagname->text(), QStringLiteral("北京"));
    }

    void lookupTextGoesToTheVisibleMemoOnly() {
        const QStringList before = f->debug.lines();
        typeAndLeave("010");
        QCOMPARE(f->debug.lines(), before); // hidden: nothing
        f->debug.setVisible(true);
        typeAndLeave("深圳");
        // The query holds two line breaks and so arrives as three memo lines; mid skips those that
        // were there before.
        QCOMPARE(f->debug.lines().mid(before.size()),
                 QStringList({"select * from _AreaNumber", "where CodeID like '%深圳%'", "or Tagname like '%深圳%'"}));
    }

    void apostropheIsSearchedForItself() {
        f->debug.setVisible(true);
        typeAndLeave("O'");
        QCOMPARE(Prompt::Test::texts(), QStringList{QStringLiteral("没有符合条件的数据")});
        // The apostrophe is doubled inside the SQL literal, so '%O''%' searches for O followed by
        // one apostrophe.
        QCOMPARE(f->debug.lines().last(), QStringLiteral("or Tagname like '%O''%'"));
        // Forgets the first warning, so the isEmpty check below speaks only for the second lookup.
        // That lookup runs although the text is the same, because a text without a match is not
        // remembered.
        Prompt::Test::clearShown();
        f->folder.exec("insert into _AreaNumber(CodeID,Tagname) values('0999','O''Hare')");
        typeAndLeave("O'");
        QVERIFY(Prompt::Test::shown().isEmpty());
        QCOMPARE(entry().CodeID->text(), QStringLiteral("0999"));
        QCOMPARE(entry().Tagname->text(), QStringLiteral("O'Hare"));
    }

    // The caption always carries the code the field shows: emptying the field or "不选" forgets the remembered
    // code, so typing the same code again sets the caption again.
    void sameCodeAfterEmptyingIsLookedUpAgain() {
        typeAndLeave("010");
        // If 010 stayed remembered here, typing it again would count as unchanged, the lookup
        // would be skipped and the default caption would remain.
        typeAndLeave("");
        QCOMPARE(entry().rememberedCode(), QString());
        typeAndLeave("010");
        QCOMPARE(f->caption, QStringLiteral("直拨010-95105105"));
        QCOMPARE(entry().Tagname->text(), QStringLiteral("北京"));
    }

    void sameCodeAfterPickingNoneIsLookedUpAgain() {
        typeAndLeave("010");
        whenModal<TfrmSelectFrom>([](TfrmSelectFrom& picker) { picker.NULL_->click(); });
        entry().CodeIDButtonClick();
        QCOMPARE(entry().CodeID->text(), QString());
        QCOMPARE(f->caption, QStringLiteral("直拨95105105"));
        QCOMPARE(entry().rememberedCode(), QString());
        typeAndLeave("010");
        QCOMPARE(f->caption, QStringLiteral("直拨010-95105105"));
    }

    // Opening the whole table by the button gives up the accepted code, so Escape has nothing to
    // return to and the field stays empty. Cancelling after an ambiguous text, by contrast,
    // restores the code.
    void buttonThenCancelLeavesNoCode() {
        typeAndLeave("010");
        QString query;
        whenModal<TfrmSelectFrom>([&](TfrmSelectFrom& picker) {
            query = picker.currentQuery();
            QCOMPARE(picker.RzListView->topLevelItemCount(), 2);
            QTest::keyClick(&picker, Qt::Key_Escape);
        });
        entry().CodeIDButtonClick();
        QCOMPARE(query, QStringLiteral("select * from _areanumber"));
        QCOMPARE(entry().CodeID->text(), QString());
        QCOMPARE(f->caption, QStringLiteral("直拨95105105"));
        QCOMPARE(entry().Tagname->text(), QStringLiteral("北京")); // put right when the field is next left
        typeAndLeave(entry().CodeID->text());
        QCOMPARE(entry().Tagname->text(), QString());
    }

    void doubleClickOpensTheWholeTable() {
        f->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f->window));
        typeAndLeave("010");
        int rows = -1;
        whenModal<TfrmSelectFrom>([&](TfrmSelectFrom& picker) {
            rows = picker.RzListView->topLevelItemCount();
            picker.Cancel->click();
        });
        // Returns only after the picker has closed, so rows is already set on the next line.
        QTest::mouseDClick(entry().CodeID, Qt::LeftButton);
        QCOMPARE(rows, 2);
        QCOMPARE(entry().rememberedCode(), QString());
        QCOMPARE(entry().CodeID->text(), QString());
    }

    void fieldButtonOpensThePicker() {
        bool opened = false;
        whenModal<TfrmSelectFrom>([&](TfrmSelectFrom& picker) {
            opened = true;
            picker.Cancel->click();
        });
        entry().CodeIDButton->trigger();
        // Must come before the title check: it ends the test when no picker was opened, and
        // pickerIfCreated is dereferenced below.
        QVERIFY(opened);
        QCOMPARE(entry().pickerIfCreated()->windowTitle(), QStringLiteral("选择区号"));
    }

    // With the table gone, the lookup must end in exactly one error prompt naming the table, and
    // the caption must keep its default.
    void databaseErrorIsShownAndTheProgramGoesOn() {
        f->folder.exec("drop table _AreaNumber");
        typeAndLeave("010");
        QCOMPARE(Prompt::Test::shown().size(), qsizetype(1));
        QCOMPARE(Prompt::Test::shown().first().title, QStringLiteral("错误"));
        QVERIFY(Prompt::Test::texts().first().contains("_AreaNumber", Qt::CaseInsensitive));
        QCOMPARE(f->caption, QStringLiteral("直拨95105105"));
    }
};

// QTEST_MAIN creates the QApplication that the widgets need. The moc include follows because a
// Q_OBJECT class defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestAreaEntry)
#include "test_areaentry.moc"
