// The debugger across a rebuild of the program: a copy of the test romset's
// source with a routine moved, assembled and packed as the build does, and
// a breakpoint typed with the routine's label that still stops there after
// the hard reset that loads the new program. And both CPUs' labels in
// their own listings.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "debug/debugger.h"
#include "debug/debugtools.h"
#include "host/log.h"
#include "tests/e2e/e2e.h"

namespace {

namespace fs = std::filesystem;

std::string readfile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool run(const std::string &command) { return system(command.c_str()) == 0; }

// Frames until a stop, at most 400.
bool runtostop(machinerun &m) {
    for (int f = 0; f < 400 && m.app->m_running; f++) {
        m.desk.frame = m.app->m_framecount;
        m.app->runframe();
    }
    return !m.app->m_running;
}

class rebuild : public scratchcase {
  protected:
    void TearDown() override {
        releasebreakpoints(debugtools);
        debugtools = debugsession();
        scratchcase::TearDown();
    }
    // Assembles main.s of dir/src (with the build's graphics and sound
    // program) into dir/roms/btime.zip and its label file, as the build does.
    bool build() {
        const std::string src = dir + "/src", out = dir + "/out", roms = dir + "/roms";
        fs::create_directories(out);
        fs::create_directories(roms);
        if (!run(std::string("'") + CA65 + "' -g -I '" + src + "' -D SETVARIANT=1 -o '" + out +
                 "/btime.o' '" + src + "/main.s'") ||
            !run(std::string("'") + LD65 + "' -C '" + src + "/btime.cfg' -Ln '" + out +
                 "/btime.lbl' -o '" + out + "/btime.bin' '" + out + "/btime.o'"))
            return false;
        const std::string main = out + "/btime.bin", b = TESTROMS_BUILD;
        const std::string entries[][4] = {{"aa04.9b", main, "0x0000", "0x1000"},
                                          {"aa06.13b", main, "0x1000", "0x1000"},
                                          {"aa05.10b", main, "0x2000", "0x1000"},
                                          {"aa07.15b", main, "0x3000", "0x1000"},
                                          {"ab14.12h", b + "/sound.bin", "0", "0x1000"},
                                          {"aa12.7k", b + "/gfxrom.bin", "0x0000", "0x1000"},
                                          {"ab13.9k", b + "/gfxrom.bin", "0x1000", "0x1000"},
                                          {"ab10.10k", b + "/gfxrom.bin", "0x2000", "0x1000"},
                                          {"ab11.12k", b + "/gfxrom.bin", "0x3000", "0x1000"},
                                          {"aa8.13k", b + "/gfxrom.bin", "0x4000", "0x1000"},
                                          {"ab9.15k", b + "/gfxrom.bin", "0x5000", "0x1000"},
                                          {"ab00.1b", b + "/bgtiles.bin", "0x0000", "0x0800"},
                                          {"ab01.3b", b + "/bgtiles.bin", "0x0800", "0x0800"},
                                          {"ab02.4b", b + "/bgtiles.bin", "0x1000", "0x0800"},
                                          {"ab03.6b", b + "/bgmap.bin", "0x0000", "0x0800"}};
        std::string command = std::string("'") + ROMZIP + "' '" + roms + "/btime.zip'";
        for (const auto &e : entries)
            command += " " + e[0] + " '" + e[1] + "' " + e[2] + " " + e[3];
        if (!run(command)) return false;
        // A new file in place of the old, as the build's copy makes it.
        fs::remove(roms + "/btime.lbl");
        fs::copy_file(out + "/btime.lbl", roms + "/btime.lbl");
        return true;
    }
};

TEST_F(rebuild, ABreakpointTypedWithALabelStillHitsAfterTheRoutineMoved) {
    fs::create_directories(dir + "/src");
    for (const char *file : {"main.s", "board.inc", "btime.cfg"})
        fs::copy_file(std::string(TESTROMS_SOURCE) + "/" + file, dir + "/src/" + file);
    ASSERT_TRUE(build());
    fs::copy_file(std::string(VEMRA_ROMS) + "/btime.sound.lbl", dir + "/roms/btime.sound.lbl");

    machinerun m;
    keyscript script;
    std::string error;
    ASSERT_EQ(parsekeyscript("", &script, &error), 0);
    ASSERT_TRUE(m.app->InitInstance(""));
    m.app->m_datahome = dir + "/data";
    const std::string roms = dir + "/roms";
    m.app->loadandstart(roms.c_str(), "btime");
    ASSERT_TRUE(emuloaded && m.app->m_running);
    debugtools = debugsession();
    followset(debugtools, *m.app);
    const uint16_t before = debugtools.labels.byname.at("readinputs");
    breakpoint b;
    ASSERT_TRUE(parseentry("main exec readinputs if [frame] >= 2", debugtools, &b, &error))
        << error;
    debugtools.list.push_back(b);
    applybreakpoints(debugtools, &maincpu, &soundcpu);
    ASSERT_TRUE(savebreakpoints(debugtools, breakpointpath(m.app->m_datahome, "btime"), &error))
        << error;
    ASSERT_TRUE(runtostop(m)) << "the breakpoint stopped the run";
    EXPECT_EQ(maincpu.pc, before);

    // Three bytes before readinputs, where nothing runs them: after the
    // frame loop's jmp.
    std::string source = readfile(dir + "/src/main.s");
    size_t at = source.find("\nreadinputs:");
    ASSERT_NE(at, std::string::npos);
    source.insert(at + 1, "        nop\n        nop\n        nop\n");
    {
        std::ofstream out(dir + "/src/main.s", std::ios::binary | std::ios::trunc);
        out << source;
    }
    ASSERT_TRUE(build());

    // A hard reset loads the new program; its labels follow, and the entry
    // with them.
    m.app->loadandstart(roms.c_str(), "btime");
    ASSERT_TRUE(emuloaded && m.app->m_running);
    followset(debugtools, *m.app);
    const uint16_t after = debugtools.labels.byname.at("readinputs");
    EXPECT_EQ(after, before + 3);
    ASSERT_EQ(debugtools.list.size(), 1u);
    EXPECT_EQ(debugtools.list[0].first, after);
    EXPECT_EQ(breakpointtext(debugtools.list[0], debugtools.labels),
              "main exec readinputs if [frame] >= 2");
    EXPECT_TRUE(debugtools.list[0].problem.empty());
    ASSERT_TRUE(runtostop(m));
    EXPECT_EQ(maincpu.pc, after);
    char hit[32];
    snprintf(hit, sizeof hit, "break at %04X", after);
    EXPECT_EQ(messagelog.back(), hit);

    // The listing names it at its new place; the sound CPU's has its own.
    debugger d;
    setmachine(d, &maincpu, &soundcpu, currentromset);
    d.currentcpu = 0;
    headlessdesktop quiet(nullptr);
    selectview(d, quiet);
    buildview(d);
    ASSERT_GE(d.m_selected, 1);
    EXPECT_EQ(d.m_lines[size_t(d.m_selected - 1)], "readinputs:");
    selecttab(d, 1, quiet);
    bool poll = false;
    d.m_viewaddr = debugtools.soundlabels.byname.at("poll");
    buildview(d);
    for (const std::string &line : d.m_lines)
        poll |= line == "poll:";
    EXPECT_TRUE(poll) << "the sound program's own label";
    EXPECT_EQ(labelat(debugtools.soundlabels, after), "") << "no main label in the sound listing";
}

} // namespace
