// The input dialog over real pads through SDL, played by SDL's virtual
// joysticks: the pad line names what is connected as pads come and go, "set
// pad button" without a pad says so at once, and a joystick without an SDL
// mapping binds by its button numbers.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/fake/fakeplatform.h"
#include "platform/sdl/sdlpads.h"
#include "tests/dialogs/soon.h"
#include "ui/dialogs/dialogclasses.h"

namespace {

const uifactory noui = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Attaches a virtual joystick: a game controller, or (mapped false) an
// arcade stick SDL has no mapping for. Returns it open, or null.
SDL_Joystick *attach(bool mapped, const char *name) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = mapped ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_ARCADE_STICK;
    desc.naxes = mapped ? SDL_CONTROLLER_AXIS_MAX : 2;
    desc.nbuttons = mapped ? SDL_CONTROLLER_BUTTON_MAX : 8;
    desc.nhats = mapped ? 0 : 1;
    desc.name = name;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0 || SDL_IsGameController(index) != (mapped ? SDL_TRUE : SDL_FALSE)) return nullptr;
    return SDL_JoystickOpen(index);
}

void detach(SDL_Joystick *joystick) {
    SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
}

class padlist : public ::testing::Test {
  protected:
    void SetUp() override {
        pads = std::make_unique<sdlpads>(nullptr);
        ASSERT_TRUE(pads->available());
        app = std::make_unique<CVemraApp>(desk, store, noui);
        app->m_pads = pads.get();
        dialog = std::make_unique<CInputDlg>(*app);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        list = dialog->findChild<QTreeWidget *>("inputs");
        padline = dialog->findChild<QLabel *>("pads");
        ASSERT_NE(padline, nullptr);
    }
    void TearDown() override {
        dialog.reset();
        app->m_pads = nullptr;
        app.reset();
        pads.reset();
    }
    std::string note() { return dialog->findChild<QLabel *>("note")->text().toStdString(); }
    // Starts a capture and lets its first poll pass: what is held then
    // counts only once pressed again.
    void setpad(int row) {
        list->setCurrentItem(list->topLevelItem(row));
        QTest::mouseClick(dialog->findChild<QPushButton *>("setpad"), Qt::LeftButton);
        QTest::qWait(60);
    }
    QString cell(int row) { return list->topLevelItem(row)->text(2); }

    fakedesktop desk;
    fakeregistry store;
    std::unique_ptr<sdlpads> pads;
    std::unique_ptr<CVemraApp> app;
    std::unique_ptr<CInputDlg> dialog;
    QTreeWidget *list = nullptr;
    QLabel *padline = nullptr;
};

TEST_F(padlist, NamesThePadsAsTheyComeAndGoAndBindsTheirButtons) {
    EXPECT_EQ(padline->text(), "no gamepad connected");
    setpad(8);
    EXPECT_EQ(note(), "no gamepad connected: connect one, then \"set pad button\"");
    EXPECT_EQ(cell(8), "A (bottom)");

    SDL_Joystick *pad = attach(true, "Test Controller");
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    EXPECT_SOON(padline->text(), QString("gamepad: Test Controller"));
    setpad(8);
    EXPECT_EQ(cell(8), "...");
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 1);
    EXPECT_SOON(cell(8), QString("Y (top)"));
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 0);

    // The stick's button 2 is the plain mapping's X, its hat the d-pad.
    SDL_Joystick *stick = attach(false, "Arcade encoder");
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    EXPECT_SOON(padline->text(), QString("gamepads: Test Controller, Arcade encoder"));
    setpad(0);
    SDL_JoystickSetVirtualButton(stick, 2, 1);
    EXPECT_SOON(cell(0), QString("X (left)"));
    setpad(1);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_DOWN);
    EXPECT_SOON(cell(1), QString("D-pad down"));
    EXPECT_EQ(cell(5), "none") << "moved from down";

    detach(pad);
    EXPECT_SOON(padline->text(), QString("gamepad: Arcade encoder"));
    // Unplugged while a button is awaited: the capture ends and says why.
    setpad(2);
    EXPECT_EQ(cell(2), "...");
    detach(stick);
    EXPECT_SOON(padline->text(), QString("no gamepad connected"));
    EXPECT_EQ(cell(2), "Start");
    EXPECT_EQ(note(), "no gamepad connected: connect one, then \"set pad button\"");

    QTest::mouseClick(dialog->findChild<QPushButton *>("1"), Qt::LeftButton);
    EXPECT_EQ(app->m_padbuttons[8], pad_y);
    EXPECT_EQ(app->m_padbuttons[0], pad_x);
    EXPECT_EQ(app->m_padbuttons[1], pad_dpdown);
    EXPECT_EQ(app->m_padbuttons[5], pad_none);
}

} // namespace
