// struct VSOut { float4 Pos : SV_POSITION; float4 Color : COLOR0; float2 Tex : TEXCOORD0; };
// VSOut main(float4 P : POSITION, float4 Color : COLOR0, float4 T : TEXCOORD0) {
//     VSOut o;
//     float2 xy = P.x * T.xy + P.y * T.zw;
//     o.Pos = float4(xy, P.z, P.w);
//     o.Color = Color;
//     o.Tex = float2(xy.x * 0.5 + 0.5, -xy.y * 0.5 + 0.5);
//     return o;
// }
vs_5_0
.input POSITION 0 v0 xyzw float none
.input COLOR 0 v1 xyzw float none
.input TEXCOORD 0 v2 xyzw float none
.output SV_POSITION 0 o0 xyzw float position
.output COLOR 0 o1 xyzw float none
.output TEXCOORD 0 o2 xy float none
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.stat
dcl_globalFlags refactoringAllowed
dcl_input v0.xyzw
dcl_input v1.xyzw
dcl_input v2.xyzw
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
dcl_output o2.xy
dcl_temps 1
mul r0.xy, v0.xxxx, v2.xyxx
mad r0.xy, v0.yyyy, v2.zwzz, r0.xyxx
mov o0.xy, r0.xyxx
mov o0.zw, v0.zzzw
mov o1.xyzw, v1.xyzw
mad o2.xy, r0.xyxx, l(0.5, -0.5, 0, 0), l(0.5, 0.5, 0, 0)
ret
