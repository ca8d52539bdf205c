// struct VSIn { float4 Pos : POSITION; float4 Color : COLOR0; float2 Tex : TEXCOORD0;
//               float4 Wave1 : TEXCOORD1; float4 Wave2 : TEXCOORD2; float4 Wave3 : TEXCOORD3; float4 Amp : TEXCOORD4; };
// struct VSOut { float4 Pos : SV_POSITION; float4 Color : COLOR0; float2 Tex : TEXCOORD0;
//                float2 C1 : TEXCOORD1; float2 C2 : TEXCOORD2; float2 C3 : TEXCOORD3;
//                float3 Freq : TEXCOORD4; float3 Phase : TEXCOORD5; float3 Amp : TEXCOORD6; };
// VSOut main(VSIn i) {
//     VSOut o;
//     o.Pos = float4(i.Pos.xy * 1.05, 0, 1);
//     o.Color = i.Color; o.Tex = i.Tex;
//     o.C1 = i.Wave1.xy; o.C2 = i.Wave2.xy; o.C3 = i.Wave3.xy;
//     o.Freq = float3(i.Wave1.z, i.Wave2.z, i.Wave3.z);
//     o.Phase = float3(i.Wave1.w, i.Wave2.w, i.Wave3.w);
//     o.Amp = i.Amp.xyz * 0.5;
//     return o;
// }
vs_5_0
.input POSITION 0 v0 xyzw float none
.input COLOR 0 v1 xyzw float none
.input TEXCOORD 0 v2 xy float none
.input TEXCOORD 1 v3 xyzw float none
.input TEXCOORD 2 v4 xyzw float none
.input TEXCOORD 3 v5 xyzw float none
.input TEXCOORD 4 v6 xyzw float none
.output SV_POSITION 0 o0 xyzw float position
.output COLOR 0 o1 xyzw float none
.output TEXCOORD 0 o2 xy float none
.output TEXCOORD 1 o3 xy float none
.output TEXCOORD 2 o4 xy float none
.output TEXCOORD 3 o5 xy float none
.output TEXCOORD 4 o6 xyz float none
.output TEXCOORD 5 o7 xyz float none
.output TEXCOORD 6 o8 xyz float none
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.stat
dcl_globalFlags refactoringAllowed
dcl_input v0.xy
dcl_input v1.xyzw
dcl_input v2.xy
dcl_input v3.xyzw
dcl_input v4.xyzw
dcl_input v5.xyzw
dcl_input v6.xyz
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
dcl_output o2.xy
dcl_output o3.xy
dcl_output o4.xy
dcl_output o5.xy
dcl_output o6.xyz
dcl_output o7.xyz
dcl_output o8.xyz
mul o0.xy, v0.xyxx, l(1.05, 1.05, 0, 0)
mov o0.zw, l(0, 0, 0, 1.0)
mov o1.xyzw, v1.xyzw
mov o2.xy, v2.xyxx
mov o3.xy, v3.xyxx
mov o4.xy, v4.xyxx
mov o5.xy, v5.xyxx
mov o6.x, v3.z
mov o6.y, v4.z
mov o6.z, v5.z
mov o7.x, v3.w
mov o7.y, v4.w
mov o7.z, v5.w
mul o8.xyz, v6.xyzx, l(0.5, 0.5, 0.5, 0)
ret
