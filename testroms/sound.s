; The sound CPU's program of the test romset (ab14.12h at $F000). The board
; gives the sound CPU no interrupt, so it polls the latch the main CPU writes
; and answers each new byte: it keeps the byte and a history of them in its
; RAM and plays it to the sound chips, whose writes the emulated board drops.
; There is no way back to the main CPU; what the RAM holds is the answer.

        .setcpu "6502"

LATCH           = $A000 ; the byte the main CPU last wrote to $4003
CHIP1DATA       = $2000 ; the sound chips' ports
CHIP1ADDRESS    = $4000
CHIP2DATA       = $6000
CHIP2ADDRESS    = $8000
HISTORY         = $0200 ; the last 256 bytes received, oldest overwritten

        .zeropage
last:           .res 1  ; the byte last received
count:          .res 1  ; bytes received, modulo 256
polls:          .res 2  ; latch reads since start
signature:      .res 4  ; "SND" and 0, once the RAM is set up

        .segment "CODE"
reset:
        sei
        cld
        ldx #$FF
        txs
        lda #0
        tax
:       sta $00,x
        sta HISTORY,x
        sta $0300,x
        inx
        bne :-
        ; Both chips quiet: every register of each to 0.
        ldx #15
:       stx CHIP1ADDRESS
        sta CHIP1DATA
        stx CHIP2ADDRESS
        sta CHIP2DATA
        dex
        bpl :-
        ldx #3
:       lda signaturetext,x
        sta signature,x
        dex
        bpl :-

poll:   inc polls
        bne :+
        inc polls+1
:       lda LATCH
        cmp last
        beq poll
        sta last
        ldx count
        sta HISTORY,x
        inc count
        ; "Play" it: the low nibble picks a register, the byte is its value.
        and #$0F
        sta CHIP1ADDRESS
        lda last
        sta CHIP1DATA
        lda last
        and #$0F
        sta CHIP2ADDRESS
        lda last
        sta CHIP2DATA
        jmp poll

; Nothing interrupts this CPU; the vectors point somewhere harmless anyway.
ignore: rti

signaturetext:
        .byte "SND", 0

        .segment "VECTORS"
        .word ignore, reset, ignore
