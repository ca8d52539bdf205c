// struct VSIn { float4 Pos : POSITION; float4 Color : COLOR0; float4 Corner : TEXCOORD0;
//               float4 Axes : TEXCOORD1; float4 Offset : TEXCOORD2; };
// struct VSOut { float4 Pos : SV_POSITION; float4 Color : COLOR0; float2 Tex : TEXCOORD0; };
// VSOut main(VSIn i) {
//     VSOut o;
//     float2 t = i.Corner.xy;
//     o.Pos = float4(t.x * i.Axes.xy + t.y * i.Axes.zw + i.Offset.xy, 0, 1);
//     o.Color = i.Color;
//     o.Tex = t;
//     return o;
// }
vs_5_0
.input POSITION 0 v0 xyzw float none
.input COLOR 0 v1 xyzw float none
.input TEXCOORD 0 v2 xyzw float none
.input TEXCOORD 1 v3 xyzw float none
.input TEXCOORD 2 v4 xyzw float none
.output SV_POSITION 0 o0 xyzw float position
.output COLOR 0 o1 xyzw float none
.output TEXCOORD 0 o2 xy float none
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.stat
dcl_globalFlags refactoringAllowed
dcl_input v1.xyzw
dcl_input v2.xy
dcl_input v3.xyzw
dcl_input v4.xy
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
dcl_output o2.xy
dcl_temps 1
mul r0.xy, v2.xxxx, v3.xyxx
mad r0.xy, v2.yyyy, v3.zwzz, r0.xyxx
add o0.xy, r0.xyxx, v4.xyxx
mov o0.zw, l(0, 0, 0, 1.0)
mov o1.xyzw, v1.xyzw
mov o2.xy, v2.xyxx
ret
