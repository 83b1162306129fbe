// The fixed head of every plot file: page, fonts, colours, graph g0 with its
// world (x 4..20 MeV, y 0..4 bands), both axes, legend, frame, the xydydy
// set s0 that the data rows fill, three lines at the band boundaries and the
// x-axis caption. Each entry is a line's text and its count of trailing
// blanks; the writer puts six blanks in front, and the free-form line rule
// adds one more, so every line in the file starts with seven blanks.
#include "render/template.h"

#include "base/lines.h"

namespace ferund {

const std::array<TemplateLine, kTemplateLines> kTemplate = {{
    {"# Grace project file", 4},                                                                    // 1
    {"#", 5},                                                                                       // 2
    {"@version 50122", 4},                                                                          // 3
    {"@page size 792, 612", 5},                                                                     // 4
    {"@page scroll 5%", 3},                                                                         // 5
    {"@page inout 5%", 4},                                                                          // 6
    {"@link page off", 4},                                                                          // 7
    {"@map font 8 to \"Courier\", \"Courier\"", 1},                                                 // 8
    {"@map font 10 to \"Courier-Bold\", \"Courier-Bold\"", 0},                                      // 9
    {"@map font 11 to \"Courier-BoldOblique\", \"Courier-BoldOblique\"", 0},                        // 10
    {"@map font 9 to \"Courier-Oblique\", \"Courier-Oblique\"", 0},                                 // 11
    {"@map font 4 to \"Helvetica\", \"Helvetica\"", 3},                                             // 12
    {"@map font 6 to \"Helvetica-Bold\", \"Helvetica-Bold\"", 0},                                   // 13
    {"@map font 7 to \"Helvetica-BoldOblique\", \"Helvetica-BoldOblique\"", 3},                     // 14
    {"@map font 15 to \"Helvetica-Narrow\", \"Helvetica-Narrow\"", 6},                              // 15
    {"@map font 16 to \"Helvetica-Narrow-Bold\", \"Helvetica-Narrow-Bold\"", 2},                    // 16
    {"@map font 17 to \"Helvetica-Narrow-BoldOblique\", \"Helvetica-Narrow-BoldOblique\"", 6},      // 17
    {"@map font 18 to \"Helvetica-Narrow-Oblique\",     \"Helvetica-Narrow-Oblique\"", 2},          // 18
    {"@map font 5 to \"Helvetica-Oblique\", \"Helvetica-Oblique\"", 5},                             // 19
    {"@map font 20 to \"NewCenturySchlbk-Bold\", \"NewCenturySchlbk-Bold\"", 2},                    // 20
    {"@map font 21 to \"NewCenturySchlbk-BoldItalic\",  \"NewCenturySchlbk-BoldItalic\"", 2},       // 21
    {"@map font 22 to \"NewCenturySchlbk-Italic\",      \"NewCenturySchlbk-Italic\"", 4},           // 22
    {"@map font 23 to \"NewCenturySchlbk-Roman\", \"NewCenturySchlbk-Roman\"", 6},                  // 23
    {"@map font 24 to \"Palatino-Bold\", \"Palatino-Bold\"", 0},                                    // 24
    {"@map font 25 to \"Palatino-BoldItalic\", \"Palatino-BoldItalic\"", 6},                        // 25
    {"@map font 26 to \"Palatino-Italic\", \"Palatino-Italic\"", 2},                                // 26
    {"@map font 27 to \"Palatino-Roman\", \"Palatino-Roman\"", 0},                                  // 27
    {"@map font 12 to \"Symbol\", \"Symbol\"", 2},                                                  // 28
    {"@map font 2 to \"Times-Bold\", \"Times-Bold\"", 1},                                           // 29
    {"@map font 3 to \"Times-BoldItalic\", \"Times-BoldItalic\"", 1},                               // 30
    {"@map font 1 to \"Times-Italic\", \"Times-Italic\"", 0},                                       // 31
    {"@map font 0 to \"Times-Roman\", \"Times-Roman\"", 0},                                         // 32
    {"@map font 33 to \"ZapfChancery-MediumItalic\",    \"ZapfChancery-MediumItalic\"", 6},         // 33
    {"@map font 13 to \"ZapfDingbats\", \"ZapfDingbats\"", 0},                                      // 34
    {"@map color 0 to (255, 255, 255), \"white\"", 2},                                              // 35
    {"@map color 1 to (0, 0, 0), \"black\"", 2},                                                    // 36
    {"@map color 2 to (255, 0, 0), \"red\"", 2},                                                    // 37
    {"@map color 3 to (0, 255, 0), \"green\"", 6},                                                  // 38
    {"@map color 4 to (0, 0, 255), \"blue\"", 1},                                                   // 39
    {"@map color 5 to (255, 255, 0), \"yellow\"", 3},                                               // 40
    {"@map color 6 to (188, 143, 143), \"brown\"", 2},                                              // 41
    {"@map color 7 to (220, 220, 220), \"grey\"", 3},                                               // 42
    {"@map color 8 to (148, 0, 211), \"violet\"", 3},                                               // 43
    {"@map color 9 to (0, 255, 255), \"cyan\"", 5},                                                 // 44
    {"@map color 10 to (255, 0, 255), \"magenta\"", 1},                                             // 45
    {"@map color 11 to (255, 165, 0), \"orange\"", 2},                                              // 46
    {"@map color 12 to (114, 33, 188), \"indigo\"", 1},                                             // 47
    {"@map color 13 to (103, 7, 72), \"maroon\"", 3},                                               // 48
    {"@map color 14 to (64, 224, 208), \"turquoise\"", 0},                                          // 49
    {"@map color 15 to (0, 139, 0), \"green4\"", 4},                                                // 50
    {"@reference date 0", 1},                                                                       // 51
    {"@date wrap off", 4},                                                                          // 52
    {"@date wrap year 1950", 4},                                                                    // 53
    {"@default linewidth 1.0", 2},                                                                  // 54
    {"@default linestyle 1", 4},                                                                    // 55
    {"@default color 1", 2},                                                                        // 56
    {"@default pattern 1", 6},                                                                      // 57
    {"@default font 0", 3},                                                                         // 58
    {"@default char size 1.000000", 3},                                                             // 59
    {"@default symbol size 1.000000", 1},                                                           // 60
    {"@default sformat \"%.8g\"", 1},                                                               // 61
    {"@background color 0", 5},                                                                     // 62
    {"@page background fill on", 6},                                                                // 63
    {"@timestamp off", 4},                                                                          // 64
    {"@timestamp 0.03, 0.03", 3},                                                                   // 65
    {"@timestamp color 1", 6},                                                                      // 66
    {"@timestamp rot 0", 2},                                                                        // 67
    {"@timestamp font 0", 1},                                                                       // 68
    {"@timestamp char size 1.000000", 1},                                                           // 69
    {"@timestamp def \"Thu Jul 15 14:16:34 2010\"", 1},                                             // 70
    {"@r0 off", 5},                                                                                 // 71
    {"@link r0 to g0", 4},                                                                          // 72
    {"@r0 type above", 4},                                                                          // 73
    {"@r0 linestyle 1", 3},                                                                         // 74
    {"@r0 linewidth 1.0", 1},                                                                       // 75
    {"@r0 color 1", 1},                                                                             // 76
    {"@r0 line 0, 0, 0, 0", 5},                                                                     // 77
    {"@r1 off", 5},                                                                                 // 78
    {"@link r1 to g0", 4},                                                                          // 79
    {"@r1 type above", 4},                                                                          // 80
    {"@r1 linestyle 1", 3},                                                                         // 81
    {"@r1 linewidth 1.0", 1},                                                                       // 82
    {"@r1 color 1", 1},                                                                             // 83
    {"@r1 line 0, 0, 0, 0", 5},                                                                     // 84
    {"@r2 off", 5},                                                                                 // 85
    {"@link r2 to g0", 4},                                                                          // 86
    {"@r2 type above", 4},                                                                          // 87
    {"@r2 linestyle 1", 3},                                                                         // 88
    {"@r2 linewidth 1.0", 1},                                                                       // 89
    {"@r2 color 1", 1},                                                                             // 90
    {"@r2 line 0, 0, 0, 0", 5},                                                                     // 91
    {"@r3 off", 5},                                                                                 // 92
    {"@link r3 to g0", 4},                                                                          // 93
    {"@r3 type above", 4},                                                                          // 94
    {"@r3 linestyle 1", 3},                                                                         // 95
    {"@r3 linewidth 1.0", 1},                                                                       // 96
    {"@r3 color 1", 1},                                                                             // 97
    {"@r3 line 0, 0, 0, 0", 5},                                                                     // 98
    {"@r4 off", 5},                                                                                 // 99
    {"@link r4 to g0", 4},                                                                          // 100
    {"@r4 type above", 4},                                                                          // 101
    {"@r4 linestyle 1", 3},                                                                         // 102
    {"@r4 linewidth 1.0", 1},                                                                       // 103
    {"@r4 color 1", 1},                                                                             // 104
    {"@r4 line 0, 0, 0, 0", 5},                                                                     // 105
    {"@g0 on", 6},                                                                                  // 106
    {"@g0 hidden false", 2},                                                                        // 107
    {"@g0 type XY", 1},                                                                             // 108
    {"@g0 stacked false", 1},                                                                       // 109
    {"@g0 bar hgap 0.000000", 3},                                                                   // 110
    {"@g0 fixedpoint off", 6},                                                                      // 111
    {"@g0 fixedpoint type 0", 3},                                                                   // 112
    {"@g0 fixedpoint xy 0.000000, 0.000000", 6},                                                    // 113
    {"@g0 fixedpoint format general general", 5},                                                   // 114
    {"@g0 fixedpoint prec 6, 6", 6},                                                                // 115
    {"@with g0", 4},                                                                                // 116
    {"@    world 4, 0, 20, 4", 2},                                                                  // 117
    {"@    stack world 0, 0, 0, 0", 3},                                                             // 118
    {"@    znorm 1", 6},                                                                            // 119
    {"@    view 0.150000, 0.150000, 1.150000,         0.850000", 0},                                // 120
    {"@    title \"\"", 5},                                                                         // 121
    {"@    title font 0", 1},                                                                       // 122
    {"@    title size 1.500000", 6},                                                                // 123
    {"@    title color 1", 6},                                                                      // 124
    {"@    subtitle \"\"", 2},                                                                      // 125
    {"@    subtitle font 0", 4},                                                                    // 126
    {"@    subtitle size 1.000000", 3},                                                             // 127
    {"@    subtitle color 1", 3},                                                                   // 128
    {"@    xaxes scale Normal", 1},                                                                 // 129
    {"@    yaxes scale Normal", 1},                                                                 // 130
    {"@    xaxes invert off", 3},                                                                   // 131
    {"@    yaxes invert off", 3},                                                                   // 132
    {"@    xaxis  on", 4},                                                                          // 133
    {"@    xaxis  type zero false", 3},                                                             // 134
    {"@    xaxis  offset 0.000000 , 0.000000", 4},                                                  // 135
    {"@    xaxis  bar on", 6},                                                                      // 136
    {"@    xaxis  bar color 1", 1},                                                                 // 137
    {"@    xaxis  bar linestyle 1", 3},                                                             // 138
    {"@    xaxis  bar linewidth 1.0", 1},                                                           // 139
    {"@    xaxis  label \"\"", 4},                                                                  // 140
    {"@    xaxis  label layout para", 1},                                                           // 141
    {"@    xaxis  label place auto", 2},                                                            // 142
    {"@    xaxis  label char size 1.000000", 6},                                                    // 143
    {"@    xaxis  label font 0", 6},                                                                // 144
    {"@    xaxis  label color 1", 5},                                                               // 145
    {"@    xaxis  label place normal", 6},                                                          // 146
    {"@    xaxis  tick on", 5},                                                                     // 147
    {"@    xaxis  tick major 1", 6},                                                                // 148
    {"@    xaxis  tick minor ticks 1", 6},                                                          // 149
    {"@    xaxis  tick default 6", 4},                                                              // 150
    {"@    xaxis  tick place rounded true", 1},                                                     // 151
    {"@    xaxis  tick in", 5},                                                                     // 152
    {"@    xaxis  tick major size 1.000000", 6},                                                    // 153
    {"@    xaxis  tick major color 1", 6},                                                          // 154
    {"@    xaxis  tick major linewidth 1.0", 6},                                                    // 155
    {"@    xaxis  tick major linestyle 1", 2},                                                      // 156
    {"@    xaxis  tick major grid off", 5},                                                         // 157
    {"@    xaxis  tick minor color 1", 6},                                                          // 158
    {"@    xaxis  tick minor linewidth 1.0", 6},                                                    // 159
    {"@    xaxis  tick minor linestyle 1", 2},                                                      // 160
    {"@    xaxis  tick minor grid off", 5},                                                         // 161
    {"@    xaxis  tick minor size 0.000000", 6},                                                    // 162
    {"@    xaxis  ticklabel on", 6},                                                                // 163
    {"@    xaxis  ticklabel format general", 6},                                                    // 164
    {"@    xaxis  ticklabel prec 5", 2},                                                            // 165
    {"@    xaxis  ticklabel formula \"\"", 4},                                                      // 166
    {"@    xaxis  ticklabel append \"\"", 5},                                                       // 167
    {"@    xaxis  ticklabel prepend \"\"", 4},                                                      // 168
    {"@    xaxis  ticklabel angle 0", 1},                                                           // 169
    {"@    xaxis  ticklabel skip 0", 2},                                                            // 170
    {"@    xaxis  ticklabel stagger 0", 5},                                                         // 171
    {"@    xaxis  ticklabel place normal", 2},                                                      // 172
    {"@    xaxis  ticklabel offset auto", 3},                                                       // 173
    {"@    xaxis  ticklabel offset 0.000000 ,         0.010000", 0},                                // 174
    {"@    xaxis  ticklabel start type auto", 5},                                                   // 175
    {"@    xaxis  ticklabel start 0.000000", 6},                                                    // 176
    {"@    xaxis  ticklabel stop type auto", 6},                                                    // 177
    {"@    xaxis  ticklabel stop 0.000000", 1},                                                     // 178
    {"@    xaxis  ticklabel char size 1.000000", 2},                                                // 179
    {"@    xaxis  ticklabel font 0", 2},                                                            // 180
    {"@    xaxis  ticklabel color 1", 1},                                                           // 181
    {"@    xaxis  tick place both", 3},                                                             // 182
    {"@    xaxis  tick spec type none", 5},                                                         // 183
    {"@    yaxis  on", 4},                                                                          // 184
    {"@    yaxis  type zero false", 3},                                                             // 185
    {"@    yaxis  offset 0.000000 , 0.000000", 4},                                                  // 186
    {"@    yaxis  bar on", 6},                                                                      // 187
    {"@    yaxis  bar color 1", 1},                                                                 // 188
    {"@    yaxis  bar linestyle 1", 3},                                                             // 189
    {"@    yaxis  bar linewidth 1.0", 1},                                                           // 190
    {"@    yaxis  label \"\"", 4},                                                                  // 191
    {"@    yaxis  label layout para", 1},                                                           // 192
    {"@    yaxis  label place auto", 2},                                                            // 193
    {"@    yaxis  label char size 1.000000", 6},                                                    // 194
    {"@    yaxis  label font 0", 6},                                                                // 195
    {"@    yaxis  label color 1", 5},                                                               // 196
    {"@    yaxis  label place normal", 6},                                                          // 197
    {"@    yaxis  tick on", 5},                                                                     // 198
    {"@    yaxis  tick major 0.2", 4},                                                              // 199
    {"@    yaxis  tick minor ticks 1", 6},                                                          // 200
    {"@    yaxis  tick default 6", 4},                                                              // 201
    {"@    yaxis  tick place rounded true", 1},                                                     // 202
    {"@    yaxis  tick in", 5},                                                                     // 203
    {"@    yaxis  tick major size 0.000000", 6},                                                    // 204
    {"@    yaxis  tick major color 1", 6},                                                          // 205
    {"@    yaxis  tick major linewidth 1.0", 6},                                                    // 206
    {"@    yaxis  tick major linestyle 1", 2},                                                      // 207
    {"@    yaxis  tick major grid off", 5},                                                         // 208
    {"@    yaxis  tick minor color 1", 6},                                                          // 209
    {"@    yaxis  tick minor linewidth 1.0", 6},                                                    // 210
    {"@    yaxis  tick minor linestyle 1", 2},                                                      // 211
    {"@    yaxis  tick minor grid off", 5},                                                         // 212
    {"@    yaxis  tick minor size 0.000000", 6},                                                    // 213
    {"@    yaxis  ticklabel on", 6},                                                                // 214
    {"@    yaxis  ticklabel format general", 6},                                                    // 215
    {"@    yaxis  ticklabel prec 5", 2},                                                            // 216
    {"@    yaxis  ticklabel formula \"\"", 4},                                                      // 217
    {"@    yaxis  ticklabel append \"\"", 5},                                                       // 218
    {"@    yaxis  ticklabel prepend \"\"", 4},                                                      // 219
    {"@    yaxis  ticklabel angle 0", 1},                                                           // 220
    {"@    yaxis  ticklabel skip 0", 2},                                                            // 221
    {"@    yaxis  ticklabel stagger 0", 5},                                                         // 222
    {"@    yaxis  ticklabel place normal", 2},                                                      // 223
    {"@    yaxis  ticklabel offset auto", 3},                                                       // 224
    {"@    yaxis  ticklabel offset 0.000000 ,         0.010000", 0},                                // 225
    {"@    yaxis  ticklabel start type auto", 5},                                                   // 226
    {"@    yaxis  ticklabel start 0.000000", 6},                                                    // 227
    {"@    yaxis  ticklabel stop type auto", 6},                                                    // 228
    {"@    yaxis  ticklabel stop 0.000000", 1},                                                     // 229
    {"@    yaxis  ticklabel char size 0.000000", 2},                                                // 230
    {"@    yaxis  ticklabel font 0", 2},                                                            // 231
    {"@    yaxis  ticklabel color 1", 1},                                                           // 232
    {"@    yaxis  tick place both", 3},                                                             // 233
    {"@    yaxis  tick spec type none", 5},                                                         // 234
    {"@    altxaxis  off", 6},                                                                      // 235
    {"@    altyaxis  off", 6},                                                                      // 236
    {"@    legend on", 4},                                                                          // 237
    {"@    legend loctype view", 6},                                                                // 238
    {"@    legend 0.85, 0.8", 3},                                                                   // 239
    {"@    legend box color 1", 1},                                                                 // 240
    {"@    legend box pattern 1", 5},                                                               // 241
    {"@    legend box linewidth 1.0", 1},                                                           // 242
    {"@    legend box linestyle 1", 3},                                                             // 243
    {"@    legend box fill color 0", 2},                                                            // 244
    {"@    legend box fill pattern 1", 6},                                                          // 245
    {"@    legend font 0", 6},                                                                      // 246
    {"@    legend char size 1.000000", 6},                                                          // 247
    {"@    legend color 1", 5},                                                                     // 248
    {"@    legend length 4", 4},                                                                    // 249
    {"@    legend vgap 1", 6},                                                                      // 250
    {"@    legend hgap 1", 6},                                                                      // 251
    {"@    legend invert false", 6},                                                                // 252
    {"@    frame type 0", 1},                                                                       // 253
    {"@    frame linestyle 1", 2},                                                                  // 254
    {"@    frame linewidth 1.0", 6},                                                                // 255
    {"@    frame color 1", 6},                                                                      // 256
    {"@    frame pattern 1", 4},                                                                    // 257
    {"@    frame background color 0", 1},                                                           // 258
    {"@    frame background pattern 0", 5},                                                         // 259
    {"@    s0 hidden false", 4},                                                                    // 260
    {"@    s0 type xydydy", 5},                                                                     // 261
    {"@    s0 symbol 0", 2},                                                                        // 262
    {"@    s0 symbol size 1.000000", 2},                                                            // 263
    {"@    s0 symbol color 1", 2},                                                                  // 264
    {"@    s0 symbol pattern 1", 6},                                                                // 265
    {"@    s0 symbol fill color 1", 3},                                                             // 266
    {"@    s0 symbol fill pattern 0", 1},                                                           // 267
    {"@    s0 symbol linewidth 1.0", 2},                                                            // 268
    {"@    s0 symbol linestyle 1", 4},                                                              // 269
    {"@    s0 symbol char 65", 2},                                                                  // 270
    {"@    s0 symbol char font 0", 4},                                                              // 271
    {"@    s0 symbol skip 0", 3},                                                                   // 272
    {"@    s0 line type 0", 5},                                                                     // 273
    {"@    s0 line linestyle 1", 6},                                                                // 274
    {"@    s0 line linewidth 1.0", 4},                                                              // 275
    {"@    s0 line color 1", 4},                                                                    // 276
    {"@    s0 line pattern 1", 2},                                                                  // 277
    {"@    s0 baseline type 0", 1},                                                                 // 278
    {"@    s0 baseline off", 4},                                                                    // 279
    {"@    s0 dropline off", 4},                                                                    // 280
    {"@    s0 fill type 0", 5},                                                                     // 281
    {"@    s0 fill rule 0", 5},                                                                     // 282
    {"@    s0 fill color 1", 4},                                                                    // 283
    {"@    s0 fill pattern 1", 2},                                                                  // 284
    {"@    s0 avalue off", 6},                                                                      // 285
    {"@    s0 avalue type 2", 3},                                                                   // 286
    {"@    s0 avalue char size 1.000000", 3},                                                       // 287
    {"@    s0 avalue font 0", 3},                                                                   // 288
    {"@    s0 avalue color 1", 2},                                                                  // 289
    {"@    s0 avalue rot 0", 4},                                                                    // 290
    {"@    s0 avalue format general", 1},                                                           // 291
    {"@    s0 avalue prec 3", 3},                                                                   // 292
    {"@    s0 avalue prepend \"\"", 5},                                                             // 293
    {"@    s0 avalue append \"\"", 6},                                                              // 294
    {"@    s0 avalue offset 0.000000 , 0.000000", 1},                                               // 295
    {"@    s0 errorbar on", 5},                                                                     // 296
    {"@    s0 errorbar place both", 3},                                                             // 297
    {"@    s0 errorbar color 1", 6},                                                                // 298
    {"@    s0 errorbar pattern 1", 4},                                                              // 299
    {"@    s0 errorbar size 10.000000", 5},                                                         // 300
    {"@    s0 errorbar linewidth 1.0", 6},                                                          // 301
    {"@    s0 errorbar linestyle 1", 2},                                                            // 302
    {"@    s0 errorbar riser linewidth 1.0", 6},                                                    // 303
    {"@    s0 errorbar riser linestyle 1", 2},                                                      // 304
    {"@    s0 errorbar riser clip off", 5},                                                         // 305
    {"@    s0 errorbar riser clip length 0.100000", 0},                                             // 306
    {"@    s0 comment \"tosmer.log\"", 2},                                                          // 307
    {"@    s0 legend  \"\"", 6},                                                                    // 308
    {"@target G0.S0", 5},                                                                           // 309
    {"@type xydydy", 6},                                                                            // 310
    {"@with line", 2},                                                                              // 311
    {"@    line on", 6},                                                                            // 312
    {"@    line loctype view", 2},                                                                  // 313
    {"@    line 1.14950980392, 0.675245098039,        0.149509803922, 0.675245098039", 1},          // 314
    {"@    line linewidth 1.0", 1},                                                                 // 315
    {"@    line linestyle 1", 3},                                                                   // 316
    {"@    line color 1", 1},                                                                       // 317
    {"@    line arrow 0", 1},                                                                       // 318
    {"@    line arrow type 0", 2},                                                                  // 319
    {"@    line arrow length 1.000000", 5},                                                         // 320
    {"@    line arrow layout 1.000000,                1.000000", 1},                                // 321
    {"@line def", 3},                                                                               // 322
    {"@with line", 2},                                                                              // 323
    {"@    line on", 6},                                                                            // 324
    {"@    line loctype view", 2},                                                                  // 325
    {"@    line 1.14950980392, 0.5,                   0.149509803922, 0.5", 5},                     // 326
    {"@    line linewidth 1.0", 1},                                                                 // 327
    {"@    line linestyle 1", 3},                                                                   // 328
    {"@    line color 1", 1},                                                                       // 329
    {"@    line arrow 0", 1},                                                                       // 330
    {"@    line arrow type 0", 2},                                                                  // 331
    {"@    line arrow length 1.000000", 5},                                                         // 332
    {"@    line arrow layout 1.000000, 1.000000", 1},                                               // 333
    {"@line def", 3},                                                                               // 334
    {"@with line", 2},                                                                              // 335
    {"@    line on", 6},                                                                            // 336
    {"@    line loctype view", 2},                                                                  // 337
    {"@    line 1.14950980392, 0.324754901961,        0.149509803922, 0.324754901961", 1},          // 338
    {"@    line linewidth 1.0", 1},                                                                 // 339
    {"@    line linestyle 1", 3},                                                                   // 340
    {"@    line color 1", 1},                                                                       // 341
    {"@    line arrow 0", 1},                                                                       // 342
    {"@    line arrow type 0", 2},                                                                  // 343
    {"@    line arrow length 1.000000", 5},                                                         // 344
    {"@    line arrow layout 1.000000, 1.000000", 1},                                               // 345
    {"@line def", 3},                                                                               // 346
    {"@with string", 0},                                                                            // 347
    {"@    string on", 0},                                                                          // 348
    {"@    string loctype view", 0},                                                                // 349
    {"@    string 0.446078431373, 0.080882352941", 0},                                              // 350
    {"@    string color 1", 0},                                                                     // 351
    {"@    string rot 0", 0},                                                                       // 352
    {"@    string font 0", 0},                                                                      // 353
    {"@    string just 0", 0},                                                                      // 354
    {"@    string char size 1.000000", 0},                                                          // 355
    {"@    string def                                 \"Energy of Scattered Particle (MeV)\"", 0},  // 356
}};

std::string template_line(const TemplateLine& line) {
  std::string text(6, ' ');
  text += line.text;
  text.append(static_cast<std::size_t>(line.trailing), ' ');
  return text;
}

void write_template(std::ostream& out) {
  for (const TemplateLine& line : kTemplate) write_free(out, template_line(line));
}

}  // namespace ferund
