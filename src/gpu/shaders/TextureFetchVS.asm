// struct VSIn { float2 P : POSITION; float4 Color : COLOR0; float2 t : TEXCOORD0;
//               float4 T[8] : TEXCOORD1; /* TEXCOORD1..8 */ float2 G : TEXCOORD9; };
// struct VSOut { float4 Pos : SV_POSITION; float4 Color : COLOR0; float2 Tex[8] : TEXCOORD0; /* TEXCOORD0..7 */ };
// VSOut main(VSIn i) {
//     VSOut o;
//     float s = dot(i.G, i.P) + 1.1;
//     o.Pos = float4(i.P * 1.1, s * 1.0500001 - 0.10500001, s);
//     o.Color = i.Color;
//     for (int k = 0; k < 8; ++k) {
//         float2 uv = i.t - i.T[k].zw - 0.5;
//         o.Tex[k] = float2(i.T[k].y * uv.x + i.T[k].x * uv.y + 0.5, -i.T[k].x * uv.x + i.T[k].y * uv.y + 0.5);
//     }
//     return o;
// }
vs_5_0
.input POSITION 0 v0 xy float none
.input COLOR 0 v1 xyzw float none
.input TEXCOORD 0 v2 xy float none
.input TEXCOORD 1 v3 xyzw float none
.input TEXCOORD 2 v4 xyzw float none
.input TEXCOORD 3 v5 xyzw float none
.input TEXCOORD 4 v6 xyzw float none
.input TEXCOORD 5 v7 xyzw float none
.input TEXCOORD 6 v8 xyzw float none
.input TEXCOORD 7 v9 xyzw float none
.input TEXCOORD 8 v10 xyzw float none
.input TEXCOORD 9 v11 xy float none
.output SV_POSITION 0 o0 xyzw float position
.output COLOR 0 o1 xyzw float none
.output TEXCOORD 0 o2 xy float none
.output TEXCOORD 1 o3 xy float none
.output TEXCOORD 2 o4 xy float none
.output TEXCOORD 3 o5 xy float none
.output TEXCOORD 4 o6 xy float none
.output TEXCOORD 5 o7 xy float none
.output TEXCOORD 6 o8 xy float none
.output TEXCOORD 7 o9 xy float none
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.stat
dcl_globalFlags refactoringAllowed
dcl_input v0.xy
dcl_input v1.xyzw
dcl_input v2.xy
dcl_input v3.xyzw
dcl_input v4.xyzw
dcl_input v5.xyzw
dcl_input v6.xyzw
dcl_input v7.xyzw
dcl_input v8.xyzw
dcl_input v9.xyzw
dcl_input v10.xyzw
dcl_input v11.xy
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
dcl_output o2.xy
dcl_output o3.xy
dcl_output o4.xy
dcl_output o5.xy
dcl_output o6.xy
dcl_output o7.xy
dcl_output o8.xy
dcl_output o9.xy
dcl_temps 4
mul o0.xy, v0.xyxx, l(1.1, 1.1, 0, 0)
dp2 r0.x, v11.xyxx, v0.xyxx
add r0.x, r0.x, l(1.1)
mad o0.z, r0.x, l(1.0500001), l(-0.10500001)
mov o0.w, r0.x
mov o1.xyzw, v1.xyzw
add r1.xy, v2.xyxx, -v3.zwzz
add r1.xy, r1.xyxx, l(-0.5, -0.5, 0, 0)
mul r2.xy, v3.xyxx, r1.yyyy
mul r3.xy, v3.yxyy, l(1.0, -1.0, 0, 0)
mad r2.xy, r3.xyxx, r1.xxxx, r2.xyxx
add o2.xy, r2.xyxx, l(0.5, 0.5, 0, 0)
add r1.xy, v2.xyxx, -v4.zwzz
add r1.xy, r1.xyxx, l(-0.5, -0.5, 0, 0)
mul r2.xy, v4.xyxx, r1.yyyy
mul r3.xy, v4.yxyy, l(1.0, -1.0, 0, 0)
mad r2.xy, r3.xyxx, r1.xxxx, r2.xyxx
add o3.xy, r2.xyxx, l(0.5, 0.5, 0, 0)
add r1.xy, v2.xyxx, -v5.zwzz
add r1.xy, r1.xyxx, l(-0.5, -0.5, 0, 0)
mul r2.xy, v5.xyxx, r1.yyyy
mul r3.xy, v5.yxyy, l(1.0, -1.0, 0, 0)
mad r2.xy, r3.xyxx, r1.xxxx, r2.xyxx
add o4.xy, r2.xyxx, l(0.5, 0.5, 0, 0)
add r1.xy, v2.xyxx, -v6.zwzz
add r1.xy, r1.xyxx, l(-0.5, -0.5, 0, 0)
mul r2.xy, v6.xyxx, r1.yyyy
mul r3.xy, v6.yxyy, l(1.0, -1.0, 0, 0)
mad r2.xy, r3.xyxx, r1.xxxx, r2.xyxx
add o5.xy, r2.xyxx, l(0.5, 0.5, 0, 0)
add r1.xy, v2.xyxx, -v7.zwzz
add r1.xy, r1.xyxx, l(-0.5, -0.5, 0, 0)
mul r2.xy, v7.xyxx, r1.yyyy
mul r3.xy, v7.yxyy, l(1.0, -1.0, 0, 0)
mad r2.xy, r3.xyxx, r1.xxxx, r2.xyxx
add o6.xy, r2.xyxx, l(0.5, 0.5, 0, 0)
add r1.xy, v2.xyxx, -v8.zwzz
add r1.xy, r1.xyxx, l(-0.5, -0.5, 0, 0)
mul r2.xy, v8.xyxx, r1.yyyy
mul r3.xy, v8.yxyy, l(1.0, -1.0, 0, 0)
mad r2.xy, r3.xyxx, r1.xxxx, r2.xyxx
add o7.xy, r2.xyxx, l(0.5, 0.5, 0, 0)
add r1.xy, v2.xyxx, -v9.zwzz
add r1.xy, r1.xyxx, l(-0.5, -0.5, 0, 0)
mul r2.xy, v9.xyxx, r1.yyyy
mul r3.xy, v9.yxyy, l(1.0, -1.0, 0, 0)
mad r2.xy, r3.xyxx, r1.xxxx, r2.xyxx
add o8.xy, r2.xyxx, l(0.5, 0.5, 0, 0)
add r1.xy, v2.xyxx, -v10.zwzz
add r1.xy, r1.xyxx, l(-0.5, -0.5, 0, 0)
mul r2.xy, v10.xyxx, r1.yyyy
mul r3.xy, v10.yxyy, l(1.0, -1.0, 0, 0)
mad r2.xy, r3.xyxx, r1.xxxx, r2.xyxx
add o9.xy, r2.xyxx, l(0.5, 0.5, 0, 0)
ret
