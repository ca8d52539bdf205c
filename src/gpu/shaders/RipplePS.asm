// float4 main(float4 Pos : SV_POSITION, float4 Color : COLOR0, float2 p : TEXCOORD0,
//             float2 C1 : TEXCOORD1, float2 C2 : TEXCOORD2, float2 C3 : TEXCOORD3,
//             float3 f : TEXCOORD4, float3 phi : TEXCOORD5, float3 k : TEXCOORD6) : SV_TARGET0 {
//     float3 d = float3(length(p - C1), length(p - C2), length(p - C3));
//     float3 w = cos(d * f + phi) * k + 1 - k;
//     return float4(w * Color.rgb, Color.a);
// }
ps_5_0
.input SV_POSITION 0 v0 xyzw float position
.input COLOR 0 v1 xyzw float none
.input TEXCOORD 0 v2 xy float none
.input TEXCOORD 1 v3 xy float none
.input TEXCOORD 2 v4 xy float none
.input TEXCOORD 3 v5 xy float none
.input TEXCOORD 4 v6 xyz float none
.input TEXCOORD 5 v7 xyz float none
.input TEXCOORD 6 v8 xyz float none
.output SV_TARGET 0 o0 xyzw float none
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.stat
dcl_globalFlags refactoringAllowed
dcl_input_ps linear v1.xyzw
dcl_input_ps linear v2.xy
dcl_input_ps linear v3.xy
dcl_input_ps linear v4.xy
dcl_input_ps linear v5.xy
dcl_input_ps linear v6.xyz
dcl_input_ps linear v7.xyz
dcl_input_ps linear v8.xyz
dcl_output o0.xyzw
dcl_temps 2
add r0.xy, v2.xyxx, -v3.xyxx
add r0.zw, v2.xxxy, -v4.xxxy
add r1.xy, v2.xyxx, -v5.xyxx
dp2 r0.x, r0.xyxx, r0.xyxx
dp2 r0.y, r0.zwzz, r0.zwzz
dp2 r0.z, r1.xyxx, r1.xyxx
sqrt r0.xyz, r0.xyzx
mad r0.xyz, r0.xyzx, v6.xyzx, v7.xyzx
sincos null, r0.xyz, r0.xyzx
mad r0.xyz, r0.xyzx, v8.xyzx, l(1.0, 1.0, 1.0, 0)
add r0.xyz, r0.xyzx, -v8.xyzx
mul o0.xyz, r0.xyzx, v1.xyzx
mov o0.w, v1.w
ret
