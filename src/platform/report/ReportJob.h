// The report engine's print job: the calls a window makes to print one layout file (a list or letter
// project) with its data, in the order the product's print procedures use them. The caller defines
// variables (values for the whole page) and fields (values of one table line), starts the print, and
// then prints pages and table lines; the engine lays them out on A4 pages with QPainter.
//
// Where the result goes: with BPX_REPORT_PDF=DIR the PDF is written into DIR as the layout's name with
// ".pdf" (LETTRAP.lst -> DIR/LETTRAP.pdf, replaced when it exists); under a running automation script
// without that variable, into the user's own folder "bpx-report-UID" of the system's temporary folder;
// otherwise the preview window is shown. Every written PDF is announced by a transcript line
// "[report] FILE (N pagine)".
//
// Texts are UTF-8. Numbers given as text are read as the library writes them ("1234,5", "1.234,50").
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace bpx {
class Clock;
}

namespace bpx::report {

// Type codes of variables and fields (the values the product's procedures name).
enum class FieldType : std::uint32_t {
    Boolean = 0x02000000,
    Date = 0x04000000,      // the value is a date text "dd/MM/yyyy" or a day number
    Numeric = 0x08000000,
    Text = 0x10000000,
};

enum class ProjectType { Label = 1, List = 2, Card = 3 };

// Where a print goes; the product's procedures ask for the preview (512).
enum class Destination { Printer = 0, Export = 1, Preview = 512 };

// The progress box shown while printing (kinds as the product numbers them; all show text and percent).
enum class BoxType { None = 0, Simple = 1, WithCancel = 2 };

// Options settable between print start and the options dialog.
enum class PrintOption { Copies = 0 };
constexpr int kHideCopies = -32768;   // value for PrintOption::Copies: the dialog does not offer copies

// Answers of the job's calls. 0 is success.
constexpr int kOk = 0;
constexpr int kRepeatData = -998;       // page full: print the page (print()) and repeat the same call
constexpr int kUserAborted = -99;       // the options dialog or the progress box was cancelled
constexpr int kFileNotFound = -22;      // the layout file does not exist
constexpr int kBadProject = -23;        // the layout file cannot be read as a project (see lastError())
constexpr int kOutputFailed = -24;      // the PDF could not be written (see lastError())
constexpr int kNotPrinting = -2;        // a print call outside printWithBoxStart ... printEnd

// Settings of a job, as the product's procedures set them when they open it. They shape the engine's
// own dialogs only.
struct JobSettings {
    bool buttons3D = false;
    bool bitmapButtons = true;
    std::string dialogStyle = "Office97";
    std::string language = "Italian";
    bool multipleTableLines = false;
};

class ReportJob {
public:
    // The clock gives Date$ and the date of the preview's files: never the machine's calendar.
    explicit ReportJob(const Clock &clock, JobSettings settings = {});
    ~ReportJob();
    ReportJob(const ReportJob &) = delete;
    ReportJob &operator=(const ReportJob &) = delete;

    // --- Definitions -------------------------------------------------------------------------------
    // Start clears what was defined; a name defined again takes the new value.
    void defineVariableStart();
    void defineVariable(const std::string &name, const std::string &value, FieldType type = FieldType::Text);
    void defineFieldStart();
    void defineField(const std::string &name, const std::string &value, FieldType type = FieldType::Text);
    // A sum variable of the layout ("@Sum01") set to a value, e.g. "0" to restart it for a new letter.
    void defineSumVariable(const std::string &name, const std::string &value);

    // The definition events: while switched on, the engine calls them before it needs values (the
    // designer's preview). Off by default.
    void setDefineVariablesHandler(std::function<void()> handler);
    void setDefineFieldsHandler(std::function<void()> handler);
    void setDefinitionEventsEnabled(bool on);

    // --- Printing ----------------------------------------------------------------------------------
    // Reads the layout file and starts the document. kOk, kFileNotFound or kBadProject.
    int printWithBoxStart(ProjectType type, const std::string &projectFile, Destination destination,
                          BoxType box, QWidget *parent, const std::string &title);
    void printSetOption(PrintOption option, int value);
    // The options dialog "Configurazione parametri di stampa" (caption given by the caller): kOk, or
    // kUserAborted when cancelled. Answered OK without showing when BPX_REPORT_PDF is set and no
    // automation script runs.
    int printOptionsDialog(QWidget *parent, const std::string &caption);
    // Text and percentage of the progress box. kOk, or kUserAborted when the box was cancelled.
    int printSetBoxText(const std::string &text, int percent);
    // Prints the page: the first call starts page 1; a later call ends the current page (its table's
    // footer lines with the sums) and starts the next one. The page's objects take the variables as
    // they are now, the table starts with its header lines. kOk.
    int print();
    // One table line from the fields as they are now: kOk, or kRepeatData when it does not fit on the
    // page (nothing printed: call print() and then printFields() again).
    int printFields();
    // Ends the table: its closing lines (lines whose condition holds only then, the footer). kOk, or
    // kRepeatData when they need a further page (call again).
    int printFieldsEnd();
    // Ends the document and writes the preview file. kOk.
    int printEnd();

    // --- Result ------------------------------------------------------------------------------------
    // Shows the result of the last print (headless: writes the PDF, see above). projectFile names the
    // print; an empty path keeps the preview next to the engine's own files. kOk, or kOutputFailed.
    int previewDisplay(const std::string &projectFile, const std::string &path, QWidget *parent);
    // Deletes the preview files of that print. kOk.
    int previewDeleteFiles(const std::string &projectFile, const std::string &path);

    // --- Designer ----------------------------------------------------------------------------------
    // Opens the layout file in the editing window (caption `title`); it is saved and read again from
    // there. Returns when the window closes: kOk, or kFileNotFound / kBadProject for the file given.
    int design(ProjectType type, QWidget *parent, const std::string &title, const std::string &projectFile);

    // --- State -------------------------------------------------------------------------------------
    int pageCount() const;                  // pages of the current or last print
    const std::string &lastError() const;   // why the last call failed, in Italian
    // The PDF that previewDisplay wrote headless (empty when it showed the window).
    const std::string &lastPdf() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// True when prints go to PDF instead of the preview window (BPX_REPORT_PDF set, or a script running).
bool headless();
// Where headless output is written (see above); error tells why the folder cannot be used.
std::string headlessFolder(std::string &error);

} // namespace bpx::report
