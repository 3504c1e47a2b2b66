// Planted in the small trees of the checks that read the debugging information: beside the
// compiler's own unit, a unit whose name has a form that no version of DWARF defines (0x7f), as
// a newer compiler's form would be to the binutils that read it. The check must fail naming the
// object, not pass over what it cannot read.
int PlantedCount() { return 1; }

asm(R"(
    .section .debug_abbrev,"",@progbits
.Lplanted_abbrev:
    .uleb128 1          # abbreviation 1
    .uleb128 0x11       # DW_TAG_compile_unit
    .byte 0             # no children
    .uleb128 0x03       # DW_AT_name
    .uleb128 0x7f       # in a form that DWARF does not define
    .byte 0, 0
    .byte 0
    .section .debug_info,"",@progbits
    .long .Lplanted_end - .Lplanted_start
.Lplanted_start:
    .short 5            # DWARF 5
    .byte 1             # DW_UT_compile
    .byte 8             # address size
    .long .Lplanted_abbrev
    .uleb128 1
    .byte 0
.Lplanted_end:
    .text
)");
