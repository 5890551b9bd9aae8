// The network search through the window: the button, the scan replies and the two timers,
// driven by calling the tick handlers. The timing itself is covered on a virtual clock elsewhere.
#include "gui/ui/main_window/unit_wire.h"

namespace kavlo::test {
namespace {

std::vector<Step> startSequence()
{
    return {byteFrame(ParamAtPassThrough, 1), frame(ParamAtCommand, "AT+CWQAP\r\n"), pauseStep(100),
            frame(ParamAtCommand, "AT+CWMODE_DEF=1\r\n"), pauseStep(100), frame(ParamAtCommand, "AT+CWLAP\r\n")};
}

QStringList items(const QComboBox* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->itemText(i);
    return names;
}

// Turns the loop as the unit's answers come in until the list holds count names.
void deliverUntilListed(UnitHarness& h, int count)
{
    const auto listed = [&h, count] { return control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->count() >= count; };
    h.controller.runUntilIdle([&listed] {
        if (!listed())
            QCoreApplication::processEvents();
    });
    ASSERT_TRUE(listed()) << "the unit sent fewer scan lines";
}

TEST(WindowSearch, ClickEmptiesTheListAndStartsTheScan)
{
    for (int language : {kEnglish, 4}) {
        SCOPED_TRACE(language);
        UnitHarness h(sim::Model::Calyx, language);
        auto* list = control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name");
        list->addItems({QStringLiteral("Old 1"), QStringLiteral("Old 2")});
        list->setEditText(QStringLiteral("typed"));
        control<QPushButton>(&*h.form, "Button_Search_Wi_Fi")->click();

        EXPECT_EQ(list->count(), 0);
        EXPECT_EQ(list->currentText(), language == kEnglish ? QStringLiteral("Please wait...")
                                                            : QStringLiteral("Bitte warten..."));
        EXPECT_TRUE(h.form->session().searchRepeatTimer().isOn());
        EXPECT_FALSE(h.form->session().searchFinishTimer().isOn());
        EXPECT_EQ(h.wire.steps(), startSequence());
        EXPECT_TRUE(h.notifier.messages.isEmpty());
    }
}

TEST(WindowSearch, RepliesFillTheListInOrderOfArrival)
{
    UnitHarness h;
    // Names with a comma, a quote, a quote-comma pair, UTF-8 and Latin-1 bytes, an empty name,
    // and one network listed twice.
    auto networks = sim::defaultNetworks();
    networks.push_back(networks.front());
    h.unit.setNetworks(networks);
    control<QPushButton>(&*h.form, "Button_Search_Wi_Fi")->click();
    ASSERT_TRUE(h.settle());

    auto* list = control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name");
    const QStringList expected{
        QStringLiteral("HomeNet"),
        QStringLiteral("Cafe, Guests"),
        QStringLiteral("Say \"hi\""),
        QStringLiteral("Quote\",Comma"), // whole: the fields after it mark its end
        QString::fromUtf8("K\xC3\xB6ln-\xD0\x94\xD0\xBE\xD0\xBC"), // UTF-8 as the router named it
        QString::fromLatin1("Caf\xE9"), // not UTF-8: one character per byte
        QString(),
        QStringLiteral("HomeNet"),
    };
    EXPECT_EQ(items(list), expected);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(list->currentText(), QStringLiteral("HomeNet"));
    EXPECT_FALSE(h.form->session().searchRepeatTimer().isOn());
    EXPECT_TRUE(h.form->session().searchFinishTimer().isOn());

    // A name picked from the list goes back to the unit byte for byte.
    list->setCurrentIndex(4);
    control<QRadioButton>(&*h.form, "RadioButton_with_router")->setChecked(true);
    h.wire.reset();
    control<QPushButton>(&*h.form, "Button_Apply_Save_Wi_Fi")->click();
    h.wire.waitForWrites();
    EXPECT_EQ(h.unit.value(ParamWifiName), "K\xC3\xB6ln-\xD0\x94\xD0\xBE\xD0\xBC");
}

TEST(WindowSearch, EachReplySelectsTheFirstNameAgain)
{
    UnitHarness h;
    control<QPushButton>(&*h.form, "Button_Search_Wi_Fi")->click();
    auto* list = control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name");
    deliverUntilListed(h, 2);
    EXPECT_FALSE(h.form->session().searchRepeatTimer().isOn());
    EXPECT_TRUE(h.form->session().searchFinishTimer().isOn());

    list->setCurrentIndex(1); // the user's pick while the scan goes on
    deliverUntilListed(h, 3);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(list->currentText(), QStringLiteral("HomeNet"));
}

TEST(WindowSearch, RepeatTickSendsTheStartAgainWithoutEmptyingTheList)
{
    UnitHarness h;
    control<QPushButton>(&*h.form, "Button_Search_Wi_Fi")->click();
    ASSERT_TRUE(h.settle());
    auto* list = control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name");
    const int found = list->count();
    ASSERT_GT(found, 0);

    h.wire.reset();
    h.form->session().searchRepeatTick();
    EXPECT_EQ(h.wire.steps(), startSequence());
    EXPECT_EQ(list->count(), found);
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(list->count(), 2 * found);
}

TEST(WindowSearch, FinishTickEndsPassThroughAndRestartsTheModule)
{
    UnitHarness h;
    control<QPushButton>(&*h.form, "Button_Search_Wi_Fi")->click();
    ASSERT_TRUE(h.settle());
    ASSERT_TRUE(h.unit.passThrough());

    h.wire.reset();
    h.form->session().searchFinishTick();
    const std::vector<Step> expected{byteFrame(ParamAtPassThrough, 0), byteFrame(ParamWifiModule, 0), pauseStep(200),
                                     byteFrame(ParamWifiModule, 1)};
    EXPECT_EQ(h.wire.steps(), expected);
    EXPECT_FALSE(h.form->session().searchRepeatTimer().isOn());
    EXPECT_FALSE(h.form->session().searchFinishTimer().isOn());
    EXPECT_FALSE(h.unit.passThrough());
    EXPECT_TRUE(h.unit.wifiModuleOn());
}

TEST(WindowSearch, ClickWhileCollectingKeepsThePendingEnd)
{
    UnitHarness h;
    control<QPushButton>(&*h.form, "Button_Search_Wi_Fi")->click();
    ASSERT_TRUE(h.settle());
    ASSERT_TRUE(h.form->session().searchFinishTimer().isOn());

    control<QPushButton>(&*h.form, "Button_Search_Wi_Fi")->click();
    EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->count(), 0);
    EXPECT_EQ(control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name")->currentText(), QStringLiteral("Please wait..."));
    EXPECT_TRUE(h.form->session().searchRepeatTimer().isOn());
    EXPECT_TRUE(h.form->session().searchFinishTimer().isOn());
}

// A unit that lists no network: while the field shows the waiting text an apply sends the name
// from before the search, and when the search gives up that name comes back and the user is told.
TEST(WindowSearch, ASearchWithoutRepliesGivesUpAndPutsTheNameBack)
{
    UnitHarness h;
    h.unit.setNetworks({});
    auto* list = control<QComboBox>(&*h.form, "ComboBox_Wi_Fi_name");
    list->setEditText(QStringLiteral("Attic"));
    control<QPushButton>(&*h.form, "Button_Search_Wi_Fi")->click();
    ASSERT_TRUE(h.settle());
    ASSERT_EQ(list->currentText(), QStringLiteral("Please wait..."));

    control<QRadioButton>(&*h.form, "RadioButton_slave")->setChecked(true);
    control<QRadioButton>(&*h.form, "RadioButton_with_router")->setChecked(true);
    control<QLineEdit>(&*h.form, "Edit_Password")->setText(QStringLiteral("pass1234"));
    control<QPushButton>(&*h.form, "Button_Apply_Save_Wi_Fi")->click();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(h.unit.value(ParamWifiName), "Attic");

    h.form->session().searchGiveUpTick();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(list->currentText(), QStringLiteral("Attic"));
    EXPECT_EQ(h.notifier.messages, QStringList{QStringLiteral("The unit found no Wi-Fi network.")});
    EXPECT_FALSE(h.form->session().searching());
    EXPECT_FALSE(h.unit.passThrough());
}

} // namespace
} // namespace kavlo::test
