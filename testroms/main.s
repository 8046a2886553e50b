; The board test and demo program of the test romset: the main CPU's code of
; btime, btime2 and btimem. It tests the CPU, decimal mode, RAM, the
; transposed video RAM windows, the opcode decoding and the vertical blank,
; then shows the inputs, the DIP banks, the coin credits and a frame counter
; live, moves a sprite with the joystick, flips the screen with the button
; and steps the background with the two starts.
;
; The board decodes the opcode it fetches right after a write when that
; address has bits 2 and 8 set (for a JSR: when its target has them), and a
; coin NMI can come after any instruction. So code lives only in the 256-byte
; pages whose address bit 8 is clear and data in the others (see btime.cfg):
; no instruction the program means to run can ever be decoded, except the
; ones in the segment DECODE, which the opcode decoding test runs on purpose.

        .setcpu "6502"
        .include "board.inc"

; 1 btime, 2 btime2, 3 btimem (set on the assembler's command line).
        .ifndef SETVARIANT
        .error "define SETVARIANT: 1 btime, 2 btime2, 3 btimem"
        .endif

; Text colours: colour n prints ASCII code a as character $80 * n + a, the
; copies the font file lays out.
WHITE   = 0
GREEN   = 1
RED     = 2
YELLOW  = 3
CYAN    = 4
MAGENTA = 5

; Sprite codes (sprites.txt) and the player's sprite and bounds.
SPR_PLAYER      = $C0
SPR_ARROW       = $C1
PLAYER          = 7     ; drawn last, over the arrows
SPEED           = 2
SPRMIN          = 8
SPRMAX          = 232

; Commands to the sound CPU: a sequence number in the high nibble, so two
; equal commands in a row still differ, and one of these in the low nibble.
SND_HELLO       = $0F
SND_COIN        = $01
SND_START1      = $02
SND_START2      = $03
SND_BUTTON      = $04

TESTS           = 6     ; self-test lines

; Opens a code segment. The linker checks that the configuration put it in a
; page whose address bit 8 is clear, where no instruction is ever decoded.
.macro codesegment name
        .segment name
        .assert (* & $0100) = 0, lderror, "code in a page whose address bit 8 is set"
.endmacro

; ---------------------------------------------------------------------------
; Zero page $00-$3F; the RAM test leaves it alone and checks $40 up.

        .zeropage
ptr:            .res 2  ; data being read
vptr:           .res 2  ; video RAM cursor
cptr:           .res 2  ; colour RAM cursor, vptr + $400
tmp:            .res 4
stridx:         .res 1
colour:         .res 1  ; colour of the text printed next
errors:         .res 1  ; mismatches found by the running self-test
mode:           .res 1  ; of the mirror and RAM walks
row:            .res 1
col:            .res 1
frame:          .res 2
credits:        .res 1  ; BCD, counted by the coin NMI
nmicount:       .res 1
lastcredits:    .res 1
in0v:           .res 1
in1v:           .res 1
in2v:           .res 1
in3v:           .res 1
dip2v:          .res 1
held0:          .res 1  ; IN0 inputs held (1 = held)
held2:          .res 1  ; IN2 inputs held
new0:           .res 1  ; IN0 inputs pressed this frame
new2:           .res 1
flip:           .res 1
bg:             .res 1  ; what BGCTRL holds
sprrow:         .res 1  ; the player's top edge on the screen
sprcol:         .res 1  ; its left edge
soundseq:       .res 1
soundcmd:       .res 1  ; the last byte written to the sound latch
results:        .res TESTS ; 0 pass, 1 fail

; ---------------------------------------------------------------------------
; Start-up.

        codesegment "BOOT"
reset:
        sei
        cld
        ldx #$FF
        txs
        ; The variables first, so that a coin during the tests still counts.
        lda #0
        ldx #$3F
:       sta $00,x
        dex
        bpl :-
        sta FLIPLATCH
        sta BGCTRL
        jsr setpalette

        jsr testcpu
        rol results+0
        jsr testdecimal
        rol results+1
        jsr testram
        rol results+2
        jsr testmirrors
        rol results+3
        jsr testdecoding
        rol results+4
        jsr waitvblank
        rol results+5

        jsr clearscreen
        jsr drawtexts
        jsr drawresults
        jsr drawarrows
        lda #PLAYER_ROW
        sta sprrow
        lda #PLAYER_COL
        sta sprcol
        lda #BG_ON
        sta bg
        lda #SND_HELLO
        jsr sendsound
        jmp mainloop

PLAYER_ROW      = 184
PLAYER_COL      = 40

; The palette as the eye sees it; the board wants the complement written.
.macro rgb red, green, blue     ; 0-7, 0-7, 0-3
        .byte (red | green << 3 | blue << 6) ^ $FF
.endmacro

setpalette:
        ldx #15
:       lda palette,x
        sta PALETTE,x
        dex
        bpl :-
        rts

clearscreen:
        ldx #0
@cell:  lda #' '
        sta VRAM,x
        sta VRAM+$100,x
        sta VRAM+$200,x
        sta VRAM+$300,x
        lda #0
        sta CRAM,x
        sta CRAM+$100,x
        sta CRAM+$200,x
        sta CRAM+$300,x
        inx
        bne @cell
        rts

; The four arrows show the four settings of a sprite's two mirror bits.
drawarrows:
        ldx #3
@arrow: txa
        asl
        tay
        lda spritebase,y
        sta vptr
        lda spritebase+1,y
        sta vptr+1
        ldy #SPR_FLAGS
        lda arrowflags,x
        sta (vptr),y
        ldy #SPR_CODE
        lda #SPR_ARROW
        sta (vptr),y
        ldy #SPR_V
        lda #$EF
        sec
        sbc arrowcols,x
        sta (vptr),y
        ldy #SPR_H
        lda #ARROW_ROW
        sta (vptr),y
        dex
        bpl @arrow
        rts

ARROW_ROW       = 160

; ---------------------------------------------------------------------------
; The frame loop.

        codesegment "MAIN"
mainloop:
        jsr waitvblank
        inc frame
        bne :+
        inc frame+1
:       jsr readinputs
        jsr actions
        jsr moveplayer
        jsr drawplayer
        jsr drawvalues
        jmp mainloop

readinputs:
        lda IN0
        sta in0v
        eor #$FF
        and #IN0_RIGHT | IN0_LEFT | IN0_UP | IN0_DOWN | IN0_BUTTON
        tax
        eor held0               ; the inputs that changed...
        stx held0
        and held0               ; ...and are held now
        sta new0
        lda IN1
        sta in1v
        lda IN2
        sta in2v
        eor #IN2_START1 | IN2_START2
        and #IN2_START1 | IN2_START2 | IN2_COINA | IN2_COINB
        tax
        eor held2
        stx held2
        and held2
        sta new2
        lda IN3
        sta in3v
        lda DIPS2
        sta dip2v
        rts

; Start 1 steps the page offset, start 2 steps the background through bank 0,
; bank 1 and off, the button flips the screen; each tells the sound CPU.
actions:
        lda new2
        and #IN2_START1
        beq @start2
        lda bg
        and #<~BG_PAGE
        sta tmp
        lda bg
        clc
        adc #1
        and #BG_PAGE
        ora tmp
        sta bg
        lda #SND_START1
        jsr sendsound
@start2:
        lda new2
        and #IN2_START2
        beq @button
        lda bg
        and #BG_ON
        bne @on
        lda bg
        ora #BG_ON
        and #<~BG_BANK
        jmp @setbg
@on:    lda bg
        and #BG_BANK
        bne @off
        lda bg
        ora #BG_BANK
        jmp @setbg
@off:   lda bg
        and #<~BG_ON
@setbg: sta bg
        lda #SND_START2
        jsr sendsound
@button:
        lda new0
        and #IN0_BUTTON
        beq @coin
        lda flip
        eor #1
        sta flip
        lda #SND_BUTTON
        jsr sendsound
@coin:  lda credits
        cmp lastcredits
        beq @latches
        sta lastcredits
        lda #SND_COIN
        jsr sendsound
@latches:
        lda flip
        sta FLIPLATCH
        lda bg
        sta BGCTRL
        rts

        codesegment "MAIN2"
; A: the command (low nibble).
sendsound:
        sta tmp
        inc soundseq
        lda soundseq
        asl
        asl
        asl
        asl
        ora tmp
        sta soundcmd
        sta SOUNDLATCH
        rts

; Two pixels a frame while the joystick is held, inside the screen.
moveplayer:
        lda held0
        and #IN0_RIGHT
        beq @left
        lda sprcol
        cmp #SPRMAX
        bcs @left
        adc #SPEED
        sta sprcol
@left:  lda held0
        and #IN0_LEFT
        beq @up
        lda sprcol
        cmp #SPRMIN + SPEED
        bcc @up
        sbc #SPEED
        sta sprcol
@up:    lda held0
        and #IN0_UP
        beq @down
        lda sprrow
        cmp #SPRMIN + SPEED
        bcc @down
        sbc #SPEED
        sta sprrow
@down:  lda held0
        and #IN0_DOWN
        beq @done
        lda sprrow
        cmp #SPRMAX
        bcs @done
        adc #SPEED
        sta sprrow
@done:  rts

drawplayer:
        lda #1
        sta PLAYERSPRITE + SPR_FLAGS
        lda #SPR_PLAYER
        sta PLAYERSPRITE + SPR_CODE
        lda #$EF
        sec
        sbc sprcol
        sta PLAYERSPRITE + SPR_V
        lda sprrow
        sta PLAYERSPRITE + SPR_H
        rts

PLAYERSPRITE    = VRAM + SPRITESTRIDE * PLAYER

; ---------------------------------------------------------------------------
; The live values.

        codesegment "VALUES"
.macro showhex r, c, value
        lda #r
        ldy #c
        jsr locate
        lda value
        jsr puthex
.endmacro

drawvalues:
        lda #WHITE
        sta colour
        showhex 4, 6, in0v
        showhex 4, 13, in1v
        showhex 4, 20, in2v
        showhex 4, 27, in3v
        lda in3v
        and #$7F
        sta tmp+3
        showhex 5, 7, tmp+3
        showhex 5, 15, dip2v
        showhex 7, 10, credits
        showhex 7, 20, frame+1
        lda frame
        jsr puthex
        showhex 8, 7, flip
        showhex 8, 17, bg
        showhex 9, 13, sprrow
        showhex 9, 20, sprcol
        showhex 10, 14, soundcmd
        showhex 11, 15, #>mainloop
        lda #<mainloop
        jsr puthex
        rts

; ---------------------------------------------------------------------------
; Text output. The screen is 32 x 32 cells, of which rows and columns 1-30
; show; a cell's character code is its video RAM byte plus bits 0-1 of its
; colour RAM byte times 256.

        codesegment "SCREEN"
; Cursor to row A, column Y.
locate:
        sta tmp
        lsr
        lsr
        lsr
        ora #>VRAM
        sta vptr+1
        clc
        adc #>(CRAM - VRAM)
        sta cptr+1
        lda tmp
        asl
        asl
        asl
        asl
        asl
        sta vptr
        tya
        ora vptr
        sta vptr
        sta cptr
        rts

; A: an ASCII code, put at the cursor in the current colour. Text stays
; within columns 1-30, so the cursor never leaves its 256-byte page.
putchar:
        ldx colour
        clc
        adc coloffset,x
        ldy #0
        sta (vptr),y
        lda colourbank,x
        sta (cptr),y
        inc vptr
        inc cptr
        rts

puthex:
        pha
        lsr
        lsr
        lsr
        lsr
        jsr putdigit
        pla
        and #$0F
putdigit:
        tax
        lda hexdigits,x
        jmp putchar

; ptr: a text ended by 0.
putstring:
        lda #0
        sta stridx
@char:  ldy stridx
        lda (ptr),y
        beq @done
        jsr putchar
        inc stridx
        bne @char
@done:  rts

; The fixed texts: records of row, column, colour and a text ended by 0, up
; to a row of $FF; a row of $FE is followed by the address where the records
; go on.
drawtexts:
        lda #<texts
        sta ptr
        lda #>texts
        sta ptr+1
@record:
        ldy #0
        lda (ptr),y
        cmp #$FF
        beq @name
        cmp #$FE
        bne @text
        iny
        lda (ptr),y
        tax
        iny
        lda (ptr),y
        sta ptr+1
        stx ptr
        jmp @record
@text:  pha
        iny
        lda (ptr),y
        sta tmp+3
        iny
        lda (ptr),y
        sta colour
        pla
        ldy tmp+3
        jsr locate
        lda ptr
        clc
        adc #3
        sta ptr
        bcc :+
        inc ptr+1
:       jsr putstring
        ; past the text and its 0
        lda ptr
        sec
        adc stridx
        sta ptr
        bcc @record
        inc ptr+1
        jmp @record
@name:  lda #2
        ldy #9
        jsr locate
        lda #WHITE
        sta colour
        lda #<setname
        sta ptr
        lda #>setname
        sta ptr+1
        jmp putstring

RESULTCOL       = 20

drawresults:
        ldx #0
@line:  stx tmp+2
        txa
        clc
        adc #13
        ldy #RESULTCOL
        jsr locate
        ldx tmp+2
        lda results,x
        bne @fail
        lda #GREEN
        sta colour
        lda #<passtext
        sta ptr
        lda #>passtext
        jmp @show
@fail:  lda #RED
        sta colour
        lda #<failtext
        sta ptr
        lda #>failtext
@show:  sta ptr+1
        jsr putstring
        ldx tmp+2
        inx
        cpx #TESTS
        bne @line
        rts

; ---------------------------------------------------------------------------
; Interrupts and the vertical blank.

        codesegment "INTERRUPTS"
; A coin: one credit, counted in BCD.
nmi:
        pha
        inc nmicount
        sed
        lda credits
        clc
        adc #1
        sta credits
        cld
        pla
        rti

; Nothing raises an IRQ on this board, so this is a BRK: the program went
; astray. Show where and stay here.
irq:
        tsx
        lda $0103,x             ; the pushed return address, 2 past the BRK
        sta tmp+2
        lda $0102,x
        sta tmp+3
        lda #RED
        sta colour
        lda #30
        ldy #2
        jsr locate
        lda #<brktext
        sta ptr
        lda #>brktext
        sta ptr+1
        jsr putstring
        lda tmp+2
        jsr puthex
        lda tmp+3
        jsr puthex
@stay:  jmp @stay

; Waits for the start of the next vertical blank: bit 7 of IN3 goes from 1
; (visible lines) to 0. A board whose bit never moves gets about 65536 polls
; on each edge and then carry set, so the program still runs.
waitvblank:
        ldx #0
        ldy #0
@blank: bit IN3
        bmi @visible
        dex
        bne @blank
        dey
        bne @blank
        sec
        rts
@visible:
        ldx #0
        ldy #0
@wait:  bit IN3
        bpl @done
        dex
        bne @wait
        dey
        bne @wait
        sec
        rts
@done:  clc
        rts

; ---------------------------------------------------------------------------
; CPU self-test: each check leaves a value in A and flags in P; a mismatch in
; either counts in errors. A check leaves carry and overflow clear for the
; next. Carry set at the end when any check failed.

N_FLAG = $80
V_FLAG = $40
Z_FLAG = $02
C_FLAG = $01
NVZC   = N_FLAG | V_FLAG | Z_FLAG | C_FLAG

.macro expect value, flags
        php
        cmp #value
        beq :+
        inc errors
:       pla
        and #NVZC
        cmp #flags
        beq :+
        inc errors
:       clc
        clv
.endmacro

        codesegment "TESTCPU1"
testcpu:
        lda #0
        sta errors
        clc
        clv
        lda #$00                ; loads set N and Z
        expect $00, Z_FLAG
        lda #$80
        expect $80, N_FLAG
        clc                     ; binary add: into the sign, and out of the byte
        lda #$7F
        adc #$01
        expect $80, N_FLAG | V_FLAG
        clc
        lda #$FF
        adc #$01
        expect $00, Z_FLAG | C_FLAG
        sec                     ; binary subtract: a borrow, and out of the sign
        lda #$00
        sbc #$01
        expect $FF, N_FLAG
        sec
        lda #$80
        sbc #$01
        expect $7F, V_FLAG | C_FLAG
        clv
        lda #$10                ; compare below: no carry, negative difference
        cmp #$20
        expect $10, N_FLAG
        lda #$40
        cmp #$40
        expect $40, Z_FLAG | C_FLAG
        lda #$C0                ; BIT: N and V from memory, Z from A AND memory
        sta tmp
        lda #$01
        clc
        bit tmp
        expect $01, N_FLAG | V_FLAG | Z_FLAG
        jmp testcpu2

        codesegment "TESTCPU2"
testcpu2:
        clv
        sec                     ; shifts and rotates
        lda #$01
        ror
        expect $80, N_FLAG | C_FLAG
        lda #$01
        lsr
        expect $00, Z_FLAG | C_FLAG
        lda #$81
        asl
        expect $02, C_FLAG
        clc
        lda #$80
        rol
        expect $00, Z_FLAG | C_FLAG
        clc
        lda #$F0                ; logic
        eor #$FF
        and #$3C
        ora #$81
        expect $8D, N_FLAG
        clc
        lda #$A7                ; zero page indexing stays in page 0
        sta tmp
        ldx #tmp + 1
        lda $FF,x
        expect $A7, N_FLAG
        lda #<cpudata           ; a pointer that wraps from $FF to $00
        sta $FF
        lda #>cpudata
        sta $00
        ldy #1
        lda ($FF),y
        expect $3C, 0
        lda #<(cpudata + 2)     ; (zp,X)
        sta tmp+2
        lda #>(cpudata + 2)
        sta tmp+3
        ldx #2
        lda (tmp,x)
        expect $5A, 0
        ldx #1                  ; absolute indexed
        lda cpudata,x
        expect $3C, 0
        lda #$3C                ; the stack
        pha
        lda #$00
        pla
        expect $3C, 0
        jmp testcpu3

        codesegment "TESTCPU3"
testcpu3:
        lda #$C3                ; status from the stack
        pha
        plp
        expect $C3, N_FLAG | V_FLAG | Z_FLAG | C_FLAG
        clv
        clc
        lda #$FF                ; memory increment and decrement
        sta tmp
        inc tmp
        lda tmp
        expect $00, Z_FLAG
        dec tmp
        lda tmp
        expect $FF, N_FLAG
        ldx #$FF                ; registers wrap
        inx
        txa
        expect $00, Z_FLAG
        dex
        txa
        expect $FF, N_FLAG
        ldy #$42
        tya
        tax
        txa
        expect $42, 0
        ldx #5                  ; a loop: backward branches
        lda #0
@add:   clc
        adc #3
        dex
        bne @add
        expect 15, Z_FLAG       ; from the last DEX
        tsx                     ; a subroutine returns, with the stack as it was
        stx tmp
        jsr returns77
        expect $77, 0
        tsx
        cpx tmp
        beq :+
        inc errors
:
        jmp (cpujump)           ; indirect jump
cpujumped:
        lda errors
        cmp #1                  ; carry set: a check failed
        rts

returns77:
        lda #$77
        rts

; ---------------------------------------------------------------------------
; Decimal mode self-test: the cases of a table, carry set when one is wrong.
; A coin's NMI during them would clear the decimal flag for good (the CPU
; clears it before it pushes the flags), so a run that saw one is repeated.

        codesegment "TESTS"
testdecimal:
        lda nmicount
        sta tmp+3
        jsr decimalcases
        ldx nmicount
        cpx tmp+3
        bne testdecimal
        cmp #1
        rts

decimalcases:
        lda #0
        sta errors
        ldx #0
@case:  lda dectable,x
        bmi @done
        lda dectable+3,x
        lsr                     ; carry in
        lda dectable+1,x
        ldy dectable,x
        sed
        bne @subtract
        adc dectable+2,x
        jmp @check
@subtract:
        sbc dectable+2,x
@check: cld
        php
        cmp dectable+4,x
        beq :+
        inc errors
:       pla
        and #C_FLAG
        cmp dectable+5,x
        beq :+
        inc errors
:       txa
        clc
        adc #6
        tax
        bne @case
@done:  lda errors
        rts

; RAM self-test over the areas of ramareas: four patterns in each byte, then
; every byte a value made from its own address, all written before any is
; read back, so that two addresses sharing one cell show. Carry set on a
; mismatch.
testram:
        lda #0
        sta errors
        ldx #0
@patterns:
        jsr rampatterns
        inx
        inx
        inx
        cpx #RAMAREAS * 3
        bne @patterns
        lda #0
        jsr ramaddresses
        lda #$80
        jsr ramaddresses
        lda errors
        cmp #1
        rts

; A: 0 writes the address values, $80 checks them.
ramaddresses:
        sta mode
        ldx #0
@area:  jsr ramaddress
        inx
        inx
        inx
        cpx #RAMAREAS * 3
        bne @area
        rts

; Sets ptr to area X's page and Y to its first offset.
ramarea:
        lda ramareas,x
        sta ptr+1
        lda #0
        sta ptr
        ldy ramareas+1,x
        rts

rampatterns:
        jsr ramarea
@byte:  lda #$55
        sta (ptr),y
        cmp (ptr),y
        bne @bad
        lda #$AA
        sta (ptr),y
        cmp (ptr),y
        bne @bad
        lda #$FF
        sta (ptr),y
        cmp (ptr),y
        bne @bad
        lda #$00
        sta (ptr),y
        cmp (ptr),y
        beq @next
@bad:   inc errors
@next:  tya
        cmp ramareas+2,x
        beq @done
        iny
        jmp @byte
@done:  rts

ramaddress:
        jsr ramarea
@byte:  tya
        eor ptr+1
        eor #$A5
        bit mode
        bmi @check
        sta (ptr),y
        jmp @next
@check: cmp (ptr),y
        beq @next
        inc errors
@next:  tya
        cmp ramareas+2,x
        beq @done
        iny
        jmp @byte
@done:  rts

; ---------------------------------------------------------------------------
; Mirror self-test: the window at $1800 ($1C00) shows video (colour) RAM with
; rows and columns swapped. Every cell is written through the window and read
; directly, then written directly and read through the window. Carry set on a
; mismatch.

        codesegment "MIRRORS"
testmirrors:
        lda #0
        sta errors
        lda #>VRAMT
        sta tmp+2
        lda #>VRAM
        sta tmp+3
        jsr mirrorpasses
        lda #>CRAMT
        sta tmp+2
        lda #>CRAM
        sta tmp+3
        jsr mirrorpasses
        lda errors
        cmp #1
        rts

; Mode bits: 7 read and compare (else write), 6 through the window (else
; directly), 0 the complement of the cell's value.
mirrorpasses:
        lda #$40
        jsr mirrorwalk
        lda #$80
        jsr mirrorwalk
        lda #$01
        jsr mirrorwalk
        lda #$C1
        ; fall through

; Visits row r, column c of the window for every r and c, that is directly
; the cell at row c, column r; the cell's value is r * 8 XOR c.
mirrorwalk:
        sta mode
        lda #0
        sta row
@row:   lda #0
        sta col
@cell:  bit mode
        bvs @window
        lda col
        ldy row
        jsr celloffset
        lda tmp+1
        clc
        adc tmp+3
        jmp @address
@window:
        lda row
        ldy col
        jsr celloffset
        lda tmp+1
        clc
        adc tmp+2
@address:
        sta tmp+1
        lda row
        asl
        asl
        asl
        eor col
        tax
        lda mode
        and #1
        beq :+
        txa
        eor #$FF
        tax
:       txa
        ldy #0
        bit mode
        bmi @check
        sta (tmp),y
        jmp @next
@check: cmp (tmp),y
        beq @next
        inc errors
@next:  inc col
        lda col
        cmp #32
        bne @cell
        inc row
        lda row
        cmp #32
        bne @row
        rts

; tmp = A * 32 + Y, for A and Y below 32.
celloffset:
        pha
        lsr
        lsr
        lsr
        sta tmp+1
        pla
        asl
        asl
        asl
        asl
        asl
        sta tmp
        tya
        ora tmp
        sta tmp
        rts

; ---------------------------------------------------------------------------
; Opcode decoding self-test. The two routines of DECODE hold the byte $CD
; (CMP abs) where the board's decoding makes $AD (LDA abs) of it: the first
; right after a write, the second as a JSR's target. Carry set when either
; did not load its value.

testdecoding:
        jsr decodewrite
        cmp #$5A
        bne @fail
        lda #0
        jsr decodejsr
        cmp #$A5
        bne @fail
        clc
        rts
@fail:  sec
        rts

; ---------------------------------------------------------------------------
; Data, in pages whose address bit 8 is set.

        .segment "DECODE"
; The page starts here; the offsets are the point of it.
decodewrite:                    ; +$00
        lda #0
        sta tmp                 ; +$02: continues at +$04, which is decoded
        .assert (* & $0104) = $0104, error, "decodewrite: wrong offset"
        .byte $CD               ; +$04: CMP abs, run as LDA abs
        .word decodevalues
        bpl *+2                 ; +$07: $10 decodes to itself
        rts                     ; +$09
        .byte $FF, $FF
decodejsr:                      ; +$0C: a JSR's target, decoded
        .assert (* & $0104) = $0104, error, "decodejsr: wrong offset"
        .byte $CD               ; CMP abs, run as LDA abs
        .word decodevalues+1
        bpl *+2                 ; +$0F: decodes to itself
        rts                     ; +$11
decodevalues:
        .byte $5A, $A5

        .segment "SETNAME"
; A fixed slot: btime2 differs from btime only in these bytes of aa04.9b2.
setname:
        .if SETVARIANT = 1
        .byte "btime"
        .elseif SETVARIANT = 2
        .byte "btime2"
        .else
        .byte "btimem"
        .endif
        .byte 0
        .res setname + 8 - *, 0

        .segment "TEXT"
texts:
        .byte 1, 2, YELLOW, "VEMRA BOARD TEST", 0
        .byte 2, 2, CYAN, "ROMSET", 0
        .byte 4, 2, CYAN, "IN0", 0
        .byte 4, 9, CYAN, "IN1", 0
        .byte 4, 16, CYAN, "IN2", 0
        .byte 4, 23, CYAN, "IN3", 0
        .byte 5, 2, CYAN, "DIP1", 0
        .byte 5, 10, CYAN, "DIP2", 0
        .byte 7, 2, CYAN, "CREDITS", 0
        .byte 7, 14, CYAN, "FRAME", 0
        .byte 8, 2, CYAN, "FLIP", 0
        .byte 8, 10, CYAN, "BGCTRL", 0
        .byte 9, 2, CYAN, "SPRITE ROW", 0
        .byte 9, 16, CYAN, "COL", 0
        .byte 10, 2, CYAN, "SOUND LATCH", 0
        .byte 11, 2, CYAN, "MAIN LOOP AT", 0
        .byte 12, 2, YELLOW, "SELF TEST", 0
        .byte 13, 3, WHITE, "CPU", 0
        .byte 14, 3, WHITE, "DECIMAL MODE", 0
        .byte 15, 3, WHITE, "RAM", 0
        .byte $FE
        .word texts2

        .segment "TEXT2"
texts2:
        .byte 16, 3, WHITE, "MIRRORS", 0
        .byte 17, 3, WHITE, "OPCODE DECODING", 0
        .byte 18, 3, WHITE, "VBLANK", 0
        .byte 29, 2, MAGENTA, "COIN: CREDIT  BUTTON: FLIP", 0
        .byte 30, 2, MAGENTA, "START 1: PAGE  START 2: BANK", 0
        .byte $FF
passtext:
        .byte "PASS", 0
failtext:
        .byte "FAIL", 0
brktext:
        .byte "BRK AT ", 0

        .segment "TABLES"
hexdigits:
        .byte "0123456789ABCDEF"
coloffset:                      ; by text colour
        .byte $00, $80, $00, $80, $00, $80
colourbank:
        .byte 0, 0, 1, 1, 2, 2
palette:
        rgb 0, 0, 0             ; 0 black: the screen without background
        rgb 7, 0, 0             ; 1 red
        rgb 0, 7, 0             ; 2 green
        rgb 7, 7, 0             ; 3 yellow
        rgb 0, 0, 3             ; 4 blue
        rgb 7, 0, 3             ; 5 magenta
        rgb 0, 7, 3             ; 6 cyan
        rgb 7, 7, 3             ; 7 white
        rgb 0, 0, 1             ; 8 dark blue: background pixel values 8-15
        rgb 0, 2, 0             ; 9 dark green
        rgb 2, 0, 0             ; 10 dark red
        rgb 0, 2, 1             ; 11 teal
        rgb 2, 0, 1             ; 12 purple
        rgb 3, 1, 0             ; 13 brown
        rgb 2, 2, 1             ; 14 grey
        rgb 3, 3, 1             ; 15 light grey: the page digits, page 7
spritebase:                     ; the flags byte of sprites 0-3
        .word VRAM, VRAM + SPRITESTRIDE, VRAM + 2 * SPRITESTRIDE, VRAM + 3 * SPRITESTRIDE
arrowflags:                     ; on, with mirror bits 0, 2, 4 and 6
        .byte $01, $03, $05, $07
arrowcols:
        .byte 88, 112, 136, 160
cpudata:
        .byte $00, $3C, $5A
cpujump:
        .word cpujumped
dectable:                       ; 0 add / 1 subtract, A, operand, carry in, A, carry out
        .byte 0, $19, $09, 0, $28, 0
        .byte 0, $58, $46, 1, $05, 1
        .byte 0, $99, $01, 0, $00, 1
        .byte 1, $00, $01, 1, $99, 0
        .byte 1, $91, $09, 1, $82, 1
        .byte 1, $50, $20, 0, $29, 1
        .byte $FF
ramareas:                       ; page, first offset, last offset
        .byte $00, $40, $FF     ; zero page above the variables
        .byte $01, $00, $BF     ; the stack page below the stack
        .byte $02, $00, $FF
        .byte $03, $00, $FF
        .byte $04, $00, $FF
        .byte $05, $00, $FF
        .byte $06, $00, $FF
        .byte $07, $00, $FF
        .byte $10, $00, $FF     ; video RAM
        .byte $11, $00, $FF
        .byte $12, $00, $FF
        .byte $13, $00, $FF
        .byte $14, $00, $FF     ; colour RAM
        .byte $15, $00, $FF
        .byte $16, $00, $FF
        .byte $17, $00, $FF
RAMAREAS = (* - ramareas) / 3

        .segment "VECTORS"
        .word nmi, reset, irq
