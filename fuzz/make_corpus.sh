#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the small seed inputs of every fuzz target into fuzz/corpus/<target>/ again. The seeds
# are in the tree; run this only when a target's input layout changes.
set -euo pipefail
cd "$(dirname "$0")"
rm -rf corpus
mkdir -p corpus/{recording_reader,ini_roundtrip,config_setup,logger_protocol,cp1251_codec}

# A 32-bit value in the order the targets read their Int(): most significant byte first.
be32() { printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"; }
# The example logger's block, as a logger sends it.
block() { head -c 64 ../examples/cold-room.logger; }
# "Имя логгера" in Windows-1251 and in UTF-8.
name1251=$'\xc8\xec\xff \xeb\xee\xe3\xe3\xe5\xf0\xe0'
nameUtf8='Имя логгера'

# --- .rec0 reader: the example's header with 4 of its samples, the same counting 32768, a
# bare magic, a stranger.
r=corpus/recording_reader
head -c 75 ../examples/cold-room.rec0 >$r/four-samples.rec0
printf '\x04\x00\x00\x00' | dd of=$r/four-samples.rec0 bs=1 seek=11 conv=notrunc status=none
cp $r/four-samples.rec0 $r/count-beyond-a-logger.rec0
printf '\x00\x80\x00\x00' | dd of=$r/count-beyond-a-logger.rec0 bs=1 seek=11 conv=notrunc status=none
printf 'TVX' >$r/magic-only.rec0
printf 'MZ\x90\x00' >$r/wrong-magic.rec0

# --- Settings file: section index, key index, a value, then the file.
i=corpus/ini_roundtrip
{ printf '\x00\x00\x0aСклад' ; printf '[LOGGER CONFIG]\r\nLOGGER NAME=%s\r\nTEMPLOWALARM=-5\r\nTEMPHIGHALARM=40\r\nSAMPLERATE=8\r\n\r\n[VIEW CONFIG]\r\nGRID=1\r\n' "$name1251"; } >$i/both-sections.ini
{ printf '\x02\x03\x0212'; printf '; a comment\n[view config]\nSampleRate = 3\n[LOGGER CONFIG]\nSTARTMODE=2147483647\n'; } >$i/odd-spelling.ini
printf '\x01\x04\x00' >$i/no-file.ini

# --- Block and setup: the block, five texts, six integers, the clock, then edits.
c=corpus/config_setup
{ block; printf '\x15%s\x02-5\x0240\x0235\x0275' "$nameUtf8"
  be32 1; be32 1; be32 1; be32 0; be32 3; be32 8; printf '\x22\x02\x0b\x0c\x1e\x00'
  printf '\x03'; be32 1; printf '\x02\x03100\x00\x0aСклад\x08\x01'; } >$c/fahrenheit-run.bin
{ head -c 64 /dev/zero; printf '\x00\x00\x00\x00\x00'; } >$c/empty-block.bin
{ block; printf '\x00\x00\x00\x00\x00'; be32 0; be32 7; be32 2147483647; be32 255; be32 99; be32 -1; } >$c/hand-edited.bin

# --- Protocol. Command (0 read, 1 write), acknowledgement reads, [block], then the device's
# answers: open 0 = a handle; transfer 0 = in full, 1 = short (then how much), 2 error, 3 time-out.
p=corpus/logger_protocol
{ printf '\x00\x09' ; printf '\x00\x00'            # read; probe and open
  printf '\x00'                                      # start request taken
  printf '\x00\xa5\x80\x00'                          # 128 recorded bytes
  printf '\x00'; block                               # the block
  printf '\x00' ; printf '\x00\x00\x00\x02'          # page request, its header
  printf '\x00'; head -c 192 ../examples/cold-room.logger | tail -c 128; } >$p/one-page.bin
{ printf '\x01\x02'; block; printf '\x00\x00\x00\x00'; printf '\x00\x00\x00\xff'; } >$p/write-config.bin
{ printf '\x00\x09\x00\x00\x00\x00\xa5\x80\x00\x00'; block; printf '\x00\x00\x00\x00\x02\x01\x40'; } >$p/short-page.bin

# --- Codec.
k=corpus/cp1251_codec
printf '%s' "$name1251" >$k/name-1251.bin
printf '%s' "$nameUtf8" >$k/name-utf8.bin
printf 'TEMPLOWALARM=-5\x98\xa9' >$k/ascii-and-high.bin
