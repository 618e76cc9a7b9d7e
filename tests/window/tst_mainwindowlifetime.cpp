#include "editorFixture.h"
#include "windowChecks.h"

#include <QtTest>

#include <cstdlib>
#include <new>

// Counts how often each of a few watched objects is handed to operator delete. A watched
// object's memory is kept, not freed, so that a second delete is counted instead of corrupting
// the heap, and its address cannot come back from a new allocation meanwhile.
namespace {

constexpr int kWatched = 6;
void *watched[kWatched];
int deletions[kWatched];
bool watching = false;

}

// Paired with the operator delete below: memory that delete hands to free() must come from malloc().
void *operator new(std::size_t size)
{
    if (void *pointer = std::malloc(size ? size : 1))
        return pointer;
    throw std::bad_alloc();
}

void operator delete(void *pointer) noexcept
{
    if (watching) {
        for (int i = 0; i < kWatched; ++i) {
            if (pointer == watched[i]) {
                ++deletions[i];
                return;
            }
        }
    }
    std::free(pointer);
}

void operator delete(void *pointer, std::size_t) noexcept
{
    ::operator delete(pointer);
}

class TestMainWindowLifetime : public QObject, EditorFixture
{
    Q_OBJECT

private slots:
    void cleanup() { tearDown(); }
    void destructorDeletesEachFormOnce();
};

void TestMainWindowLifetime::destructorDeletesEachFormOnce()
{
    makeHome(false);
    startEditor(Show::Hidden);
    FirmwareDialogs *firmware = window->firmwareDialogs();
    void *const forms[kWatched] = {window->form(), firmware->aboutUi(), firmware->fwoodUi(), firmware->fwProgressUi(),
                                   firmware->fwUpdateCompleteUi(), window->settingsDialog()->ui()};
    for (int i = 0; i < kWatched; ++i) {
        watched[i] = forms[i];
        deletions[i] = 0;
    }

    watching = true;
    window.reset();
    watching = false;

    const char *names[kWatched] = {"ui", "aboutUi", "fwoodUi", "fwProgressUi", "fwUpdateCompleteUi", "settingsUi"};
    for (int i = 0; i < kWatched; ++i)
        QVERIFY2(deletions[i] == 1, qPrintable(QString("%1 deleted %2 times").arg(names[i]).arg(deletions[i])));
}

QTEST_MAIN(TestMainWindowLifetime)
#include "tst_mainwindowlifetime.moc"
