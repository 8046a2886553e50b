; The broad mix: one pass of its main loop runs every documented opcode, in
; the kinds of work a game does besides waiting: tables set up and copied,
; sums and multiplications with carries, a BCD score, a sort, a CRC, every
; addressing mode with indexed and indirect accesses on both sides of 6502
; page boundaries and of the host's 2 KiB pages (0x0800), read-modify-write
; on memory, nested subroutines, the stack, BRK and RTI, and branches both
; taken and not taken.
;
; Every pass starts from the same state: it sets the stack, the flags and
; all the RAM it reads before reading it, so each pass ends in the same
; state and takes the same cycles. The reset vector points at the main
; loop, where a pass begins. RAM is 0x0000-0x0FFF, the program ROM
; 0xC000-0xFFFF.

        .setcpu "6502"

; Zero page. 0xFF and 0x00 hold a pointer that wraps round the zero page;
; 0x02/0x03 is the pointer that ($F0,X) reaches with X = 0x12.
WRAPLO          = $FF
WRAPHI          = $00
PTR             = $10   ; ($10),Y base, 0x02C0: Y >= 0x40 crosses into 0x0300
SUM             = $14   ; 24-bit sum
PROD            = $18   ; 16-bit product
MCAND           = $1A
MPLIER          = $1B
SCORE           = $1C   ; 6-digit BCD score
COUNT           = $1F
TMP             = $20
TMP2            = $21
CRC             = $22
BRKS            = $24
JVEC            = $25
DEPTH           = $27
PTRTAB          = $30   ; eight pointers for ($30,X)
ZARRAY          = $40   ; 0x40-0xBF, set from the seed

TABLEA          = $02C0 ; 128 bytes, 0x02C0-0x033F
TABLEB          = $0300 ; 128 bytes, 0x0300-0x037F
WORK            = $0400 ; 128 bytes
SORTED          = $0440 ; 16 bytes sorted in place
EDGE            = $07F0 ; 32 bytes over the host page boundary at 0x0800

        .segment "CODE"
main:
        ldx #$FF
        txs
        lda #0
        pha
        plp                     ; p = 0x20: all flags clear

; Tables: the seed, its complement-ish and the work area.
        ldx #$7F
@init:  lda seed,x
        sta TABLEA,x
        eor #$A5
        sta TABLEB,x
        lsr a
        sta ZARRAY,x
        txa
        sta WORK,x
        dex
        bpl @init
        ldx #$1F
@edge:  txa
        eor #$3C
        sta EDGE,x              ; crosses 0x0800 from x = 0x10
        dex
        bpl @edge
        ldy #15
@ptrs:  lda ptrinit,y
        sta a:PTRTAB,y
        dey
        bpl @ptrs
        lda #<TABLEA
        sta PTR
        lda #>TABLEA
        sta PTR+1
        lda #$E8                ; ($FF),Y: 0x02E8 + Y
        sta WRAPLO
        lda #$02
        sta WRAPHI
        lda #$50                ; ($F0,X) with X = 0x12: 0x0350
        sta $02
        lda #$03
        sta $03
        lda #0
        sta SUM
        sta SUM+1
        sta SUM+2
        sta COUNT
        sta BRKS
        sta CRC
        sta CRC+1

; A 24-bit sum of both tables through (zp),Y, across 0x0300.
        ldy #$7F
@sum:   lda (PTR),y
        clc
        adc SUM
        sta SUM
        lda SUM+1
        adc #0
        sta SUM+1
        lda TABLEB,y
        adc SUM
        sta SUM
        bcc @nocarry
        inc SUM+1
        bne @nocarry
        inc SUM+2
@nocarry:
        dey
        bpl @sum

; Eight 8 x 8 multiplications, shift and add, summed into SUM+1.
        ldx #7
@mul:   lda TABLEA,x
        sta MCAND
        lda TABLEB,x
        sta MPLIER
        jsr mul8
        clc
        lda PROD
        adc SUM+1
        sta SUM+1
        lda PROD+1
        adc SUM+2
        sta SUM+2
        dex
        bpl @mul

; A BCD score: eight additions, then two subtractions.
        sed
        lda #0
        sta SCORE
        sta SCORE+1
        sta SCORE+2
        ldx #7
@bcd:   clc
        lda SCORE
        adc bcdtab,x
        sta SCORE
        lda SCORE+1
        adc bcdtab+8,x
        sta SCORE+1
        lda SCORE+2
        adc #0
        sta SCORE+2
        dex
        bpl @bcd
        sec
        lda SCORE
        sbc #$27
        sta SCORE
        lda SCORE+1
        sbc #$01
        sta SCORE+1
        lda SCORE+2
        sbc #0
        sta SCORE+2
        ldy #3
        sec
        lda SCORE
        sbc bcdtab,y
        sta SCORE
        lda SCORE+1
        sbc SCORE+2
        sta SCORE+1
        cld

; Every mode of the ALU operations, eight rounds: X steps down the pointer
; table, Y = 4X + 0x20 crosses 0x0300 from X = 8 on.
        ldx #14
@modes: txa
        asl a
        asl a
        adc #$20
        tay
        lda (PTRTAB,x)
        ora ZARRAY,x
        sta TMP
        and (PTR),y
        eor TABLEA,y
        adc TABLEB,x
        sbc (PTRTAB,x)
        cmp ZARRAY+1,x
        bcs @above
        eor #$FF
@above: ora (PTR),y
        and TABLEB+1,y
        eor (PTRTAB,x)
        adc (PTR),y
        adc (PTRTAB,x)
        sbc TABLEA+1,y
        sbc TABLEB+2,x
        sbc (PTR),y
        cmp (PTR),y
        cmp (PTRTAB,x)
        cmp TABLEB+3,y
        cmp TABLEB+4,x
        and (PTRTAB,x)
        and TABLEA+4,x
        adc WORK+2,y
        ora (PTRTAB,x)
        ora TABLEA+2,x
        ora TABLEB+5,y
        and ZARRAY+4,x
        eor ZARRAY+5,x
        adc ZARRAY+6,x
        sbc ZARRAY+7,x
        eor TABLEB+6,x
        eor (PTR),y
        sta (PTRTAB,x)
        sta (PTR),y
        sta WORK,x
        sta WORK+1,y
        sta ZARRAY+8,x
        lda WORK,y
        adc TABLEA+$3A,x        ; crosses 0x0300 from x = 6
        lda ZARRAY+9,x
        adc (PTR),y
        sta TMP2
        lda TABLEA+3,x
        cmp TMP2
        beq @same
        bne @differ
@same:  inc COUNT
@differ:
        lda (PTR),y
        eor SUM
        sta SUM
        dex
        dex
        bmi @modesdone
        jmp @modes
@modesdone:
; The wrapping cases: ($F0,X) reaching 0x02, ($F0,X) reaching 0xFF/0x00
; and ($FF),Y, both across a page.
        ldx #$12
        lda ($F0,x)
        ldx #$0F
        adc ($F0,x)
        ldy #$1F
        sbc (WRAPLO),y
        sta (WRAPLO),y
        eor SUM+1
        sta SUM+1

; Read-modify-write on memory, indexed and not.
        ldx #7
@rmw:   asl ZARRAY,x
        rol ZARRAY+8,x
        lsr ZARRAY+16,x
        ror ZARRAY+1,x
        inc ZARRAY+2,x
        dec ZARRAY+3,x
        asl WORK,x
        rol WORK+8,x
        lsr EDGE+12,x           ; crosses 0x0800 from x = 4
        ror WORK+16,x
        inc WORK+24,x
        dec WORK+32,x
        dex
        bne @rmw
        asl ZARRAY+32
        rol ZARRAY+33
        lsr ZARRAY+34
        ror ZARRAY+35
        inc ZARRAY+36
        dec ZARRAY+37
        asl WORK+48
        rol WORK+49
        lsr WORK+50
        ror WORK+51
        inc WORK+52
        dec WORK+53
        lda ZARRAY+38
        rol a
        ror a
        ror a
        sta ZARRAY+38

; A bubble sort of sixteen bytes.
        ldy #15
@copy:  lda TABLEA,y
        sta SORTED,y
        dey
        bpl @copy
@outer: ldx #0
        stx TMP2
        ldy #0
@inner: lda SORTED,y
        cmp SORTED+1,y
        bcc @inorder
        beq @inorder
        ldx SORTED+1,y
        sta SORTED+1,y
        txa
        sta SORTED,y
        inc TMP2
@inorder:
        iny
        cpy #15
        bne @inner
        lda TMP2
        bne @outer

; A CRC-16 (polynomial 0x1021) of eight bytes.
        ldy #0
@crc:   lda TABLEA,y
        eor CRC+1
        sta CRC+1
        ldx #8
@crcbit:
        asl CRC
        rol CRC+1
        bcc @noxor
        lda CRC+1
        eor #$10
        sta CRC+1
        lda CRC
        eor #$21
        sta CRC
@noxor: dex
        bne @crcbit
        iny
        cpy #8
        bne @crc

; Nested subroutines with the stack.
        lda #5
        sta DEPTH
        lda #$81
        jsr nest

; Flags and the tests of each: BIT over a table, every branch both ways.
        ldx #7
@bits:  lda bittab,x
        sta TMP
        lda #$0F
        bit TMP
        bvc @nov
        inc COUNT
@nov:   bmi @minus
        bvs @over
        bpl @plus
@minus: dec COUNT
@over:  clv
        bvc @next
@plus:  inc COUNT
        inc COUNT
@next:  bit bittab+8
        bpl @pos
        bmi @neg
@pos:   inc COUNT
@neg:   sec
        bcs @setc
        inc COUNT
@setc:  clc
        bcc @clrc
        inc COUNT
@clrc:  bcs @next2
        dex
        bne @bits

; The forms that are left: absolute, zero page and immediate operands,
; the register transfers and the Y-indexed loads and stores of X.
@next2: lda a:TMP
        ora WORK+1
        and WORK+2
        eor WORK+3
        adc WORK+4
        sbc WORK+5
        cmp WORK+6
        sta WORK+7
        ldx WORK+8
        ldy WORK+9
        stx WORK+10
        sty WORK+11
        cpx WORK+12
        cpy WORK+13
        ldx TMP
        ldy TMP2
        stx $66
        sty $67
        cpx $68
        cpy $69
        ora TMP
        and TMP2
        eor $66
        adc $67
        sbc $68
        cmp $69
        ora #$11
        and #$F7
        cmp #$40
        cpx #$05
        ldy #3
        ldx ZARRAY+4,y
        stx ZARRAY+48,y
        ldx #2
        ldy ZARRAY+5,x
        sty ZARRAY+49,x
        ldy WORK,x
        ldx WORK,y
        txa
        tay
        iny
        inx
        tax
        tya
        dey
        stx TMP
        sty TMP2
        eor TMP
        sta COUNT+0

; BRK, RTI, CLI and SEI, a NOP, and two indirect jumps.
        cli
        brk
        .byte $EA               ; the byte BRK skips
        sei
        nop
        lda #<@back
        sta JVEC
        lda #>@back
        sta JVEC+1
        jmp (JVEC)
        inc COUNT               ; never reached
@back:  lda BRKS
        sta WORK+61
        jmp @end
        inc COUNT               ; never reached
@end:   jmp (jumptab)           ; back to main: the end of a pass

mul8:   lda #0
        ldy #8
@bit:   lsr MPLIER
        bcc @skip
        clc
        adc MCAND
@skip:  ror a
        ror PROD
        dey
        bne @bit
        sta PROD+1
        rts

; Calls itself until DEPTH runs out, with A and p saved around each call.
nest:   pha
        php
        dec DEPTH
        beq @leaf
        asl a
        jsr nest
@leaf:  tsx
        txa
        eor CRC
        sta CRC
        plp
        pla
        adc CRC+1
        sta CRC+1
        rts

irq:    inc BRKS
        pha
        lda BRKS
        sta WORK+60
        pla
        rti

seed:
        .repeat 128, I
        .byte <((I * 149 + 23) ^ (I * 7 >> 2))
        .endrepeat
ptrinit:
        .word TABLEA+5, TABLEA+$3F, TABLEB+$10, TABLEB+$33
        .word WORK+1, WORK+$77, EDGE+12, EDGE+$15
bcdtab:
        .byte $25, $50, $75, $99, $10, $05, $42, $68
        .byte $01, $00, $02, $09, $00, $03, $00, $01
bittab:
        .byte $C0, $80, $40, $00, $FF, $3F, $7F, $BF, $81
jumptab:
        .word main

        .segment "VECTORS"
        .word irq, main, irq
