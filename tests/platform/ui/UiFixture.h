// Fixture of the window tests: short automation timeouts, failures recorded instead of ending the test
// program (a modal window left open by a failed run is closed so that its exec() returns), and the
// transcript collected line by line.
#pragma once
#include "platform/ui/Automation.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace bpx::test {

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("BPX_UI_TIMEOUT", "2", 1);
        bpx::ui::ensureApplication();
        bpx::ui::Automation::setFailureHandler([this](const std::string &message) {
            failures.push_back(message);
            QTimer::singleShot(0, [] {
                if (QWidget *modal = QApplication::activeModalWidget()) modal->close();
            });
        });
        bpx::ui::setTranscriptSink([this](const std::string &line) { lines.push_back(line); });
    }

    void TearDown() override {
        bpx::ui::Automation::stop();
        bpx::ui::Automation::setFailureHandler({});
        bpx::ui::setTranscriptSink({});
        unsetenv("BPX_UI_TIMEOUT");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Lets the event loop run until the condition holds (or a generous bound passes).
    template <class Condition> bool waitFor(Condition condition) { return QTest::qWaitFor(condition, 10000); }

    bool hasLine(const std::string &line) const {
        for (const auto &l : lines) {
            if (l == line) return true;
        }
        return false;
    }

    std::string allFailures() const {
        std::string all;
        for (const auto &f : failures) all += f + "\n";
        return all;
    }

    std::vector<std::string> failures;
    std::vector<std::string> lines;
};

} // namespace bpx::test
