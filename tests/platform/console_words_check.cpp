// Compiled, not run: without a WRONG_ definition it must compile; with any
// one of them it must fail with the compiler's own complaint about that use
// (CTest matches the message, so a failure for another reason does not
// pass). A value meant for another blitter word, a bare number where a coded
// word belongs, a blitter write that is not a typed word or a bare bit number
// where a button belongs is refused by the compiler.
#include "platform/Blitter.h"
#include "platform/ConsoleRegisters.h"
#include "platform/Registers.h"

using console::BlitterWrite;

constexpr BlitterWrite kFine[] = {
    BlitterWrite::DstControl(console::Control::kDestination, 0x3101002),
    BlitterWrite::Pattern(console::PatternControl::kOn),
    BlitterWrite::Op(console::Operation::kFill),
    BlitterWrite::Op(console::OperationWord::KeyedCopy(0xF810)),
    BlitterWrite::Size(320, 240),
};
static_assert(kFine[0].value() == 0x30, "the second-pixel bit comes from the address");
static_assert(kFine[3].value() == 0xF8100FCC, "keyed copy");
static_assert(kFine[4].value() == 0x00F00140, "size word");
static_assert(console::MaskOf(console::Button::kA) == 1u << 12, "button A is bit 12");
static_assert(console::StartLowOf(0x3101000) == 0x1000 && console::StartHighOf(0x3101000) == 0x0310 &&
                  console::StartOf(0x1000, 0x0310) == 0x3101000,
              "display start halves");

void WriteFine(volatile uint32_t* block) { platform::WriteBlitter32(block, kFine[2]); }
bool FillRan(const platform::BlitterOperation& op) { return op.rop == console::RasterOp::kPattern; }

#ifdef WRONG_OPERATION_IN_CONTROL
constexpr BlitterWrite kWrong = BlitterWrite::DstControl(console::Operation::kCopy);
#endif
#ifdef WRONG_BARE_OPERATION
constexpr BlitterWrite kWrong = BlitterWrite::Op(0x7CC);
#endif
#ifdef WRONG_BARE_WORD
constexpr BlitterWrite kWrong{console::kOperation, 0x7CC};
#endif
#ifdef WRONG_BARE_BLITTER_WRITE
void WriteWrong(volatile uint32_t* block) { platform::WriteBlitter32(block, console::kOperation, 0x7CC); }
#endif
#ifdef WRONG_RASTER_OP_NUMBER
bool WrongFillRan(const platform::BlitterOperation& op) { return op.rop == 0xF0; }
#endif
#ifdef WRONG_BUTTON_NUMBER
constexpr uint32_t kWrong = console::MaskOf(12);
#endif
