#ifndef TESTS_SUPPORT_OUTPUT_CAPTURE_H
#define TESTS_SUPPORT_OUTPUT_CAPTURE_H

#include <ostream>
#include <sstream>
#include <string>

namespace Support {

// Catches what is written to a stream (std::cout, std::cerr) while it lives.
class OutputCapture {
public:
    explicit OutputCapture(std::ostream &stream);
    ~OutputCapture();
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    std::string text() const { return caught.str(); }

private:
    std::ostream &stream;
    std::ostringstream caught;
    std::streambuf *original;
};

}

#endif // TESTS_SUPPORT_OUTPUT_CAPTURE_H
